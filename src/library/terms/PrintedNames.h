//===- PrintedNames.h - How variables' names print --------------*- C++ -*-===//

#ifndef MIRZEL_LIBRARY_TERMS_PRINTEDNAMES_H
#define MIRZEL_LIBRARY_TERMS_PRINTEDNAMES_H

#include <string>

namespace mirzel {
namespace library {

/// How a variable's LLVM name prints: up to its first "." (the suffixes of
/// SSA copies, "i.0", "n.addr"), except that a piece of a variable that LLVM
/// split into scalars keeps its number ("r.sroa.4.0.lcssa" prints as
/// "r.sroa.4"). A character that cannot stand in a name ("-") prints as "_".
std::string printedVariableName(std::string const &Name);

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_PRINTEDNAMES_H
