//===- ArtificialXTerms.h - Function terms the analyses invent ------------===//
//
// The analyses name quantities the program does not name ("Depth", "Range",
// "Array", "Set", "Max", "Min", "Deref", and the placeholder "_" for a pointer
// into a recursive structure) with uninterpreted function symbols of their
// own. This class hands out one symbol per name and function type, builds
// their applications, and recognises them by the name of the applied symbol.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_PROGRAM_ARTIFICIALXTERMS_H
#define MIRZEL_LIBRARY_PROGRAM_ARTIFICIALXTERMS_H

#include "library/terms/Handle.h"
#include "library/terms/XTerm.h"
#include "library/terms/XTypes.h"
#include "library/terms/XVariable.h"

#include <map>
#include <set>
#include <string>

namespace mirzel {
namespace library {

/// Maker and recogniser of the artificial function terms of one analysis.
///
/// One instance lives in the environment of each loop-nest analysis, so all
/// stages of an analysis share its symbols and the next analysis starts with
/// empty caches. Recognition goes by the symbol's name only, so the "Deref"
/// symbols of the memory model are recognised as well as the ones made here.
class ArtificialXTerms {
public:
  /// Function type -> symbol. The type manager keeps one object per distinct
  /// function type, so each cache holds one symbol per distinct type. Only
  /// looked up, never iterated, so keying by address is deterministic.
  typedef std::map<XType const *, Handle<XVariable const>> SymbolCache;
  typedef std::set<Handle<XTerm const>, XTerm::cmpXTerm> TermSet;

  /// All caches start empty; TypeManager must outlive this object.
  explicit ArtificialXTerms(XTypeManager &TypeManager);
  ArtificialXTerms(ArtificialXTerms const &) = delete;
  ArtificialXTerms &operator=(ArtificialXTerms const &) = delete;

  XTypeManager &getTypeManager() const { return typeManager; }

  /// The caches that callers pass to getFunctionVariable themselves.
  SymbolCache &getMaxFunctions() { return maxFunctions; }
  SymbolCache &getMinFunctions() { return minFunctions; }
  SymbolCache &getDerefFunctions() { return derefFunctions; }
  SymbolCache &getPointerSubstitutionVariables() {
    return pointerSubstitutionVariables;
  }
  SymbolCache &getRangeFunctions() { return rangeFunctions; }
  SymbolCache &getArrayFunctions() { return arrayFunctions; }
  SymbolCache &getSetFunctions() { return setFunctions; }
  SymbolCache &getDepthFunctions() { return depthFunctions; }

  /// The symbol of Cache for Type; made on the first request as a variable of
  /// Type named Name, defined everywhere. Later requests get the same object
  /// whatever name they pass.
  Handle<XVariable const> getFunctionVariable(SymbolCache &Cache,
                                              XType const *Type,
                                              std::string const &Name);

  /// "Depth"(T), an integer.
  Handle<XTerm const> createDepth(Handle<XTerm const> T);
  /// "Range"(A, B) over two integer parameters, typed as A.
  Handle<XTerm const> createRange(Handle<XTerm const> A, Handle<XTerm const> B);
  /// "Array"(A, Lower, Upper), typed ElementType.
  Handle<XTerm const> createArray(Handle<XTerm const> A,
                                  XType const *ElementType,
                                  Handle<XTerm const> Lower,
                                  Handle<XTerm const> Upper);
  /// "Set" over Elements in their order, typed Type. When Elements consist of
  /// explorations of one field of "_" and an existing "Set" that already
  /// holds an exploration of that field, that "Set" is returned instead.
  Handle<XTerm const> createSet(TermSet const &Elements, XType const *Type);
  /// The existing "Set" among Elements that createSet reuses, or empty.
  Handle<XTerm const> findCoincidingArgSet(TermSet const &Elements) const;

  /// Applications of "Deref", "Max"/"Min" and "Depth" to exactly one argument.
  bool isDeref(Handle<XTerm const> T) const;
  bool isMinMax(Handle<XTerm const> T) const;
  bool isDepth(Handle<XTerm const> T) const;
  /// Applications of "Set" and "Range" with any number of arguments.
  bool isSet(Handle<XTerm const> T) const;
  bool isRange(Handle<XTerm const> T) const;
  /// Applications of "Array" to exactly three arguments.
  bool isArray(Handle<XTerm const> T) const;
  /// A variable or loaded variable named exactly "_".
  bool isPointerSubstitution(Handle<XTerm const> T) const;
  /// A field access through "_": a field of "_" itself, or of an element of
  /// "Deref"("_").
  bool isRecursiveDataStructureExploration(Handle<XTerm const> T) const;

private:
  XTypeManager &typeManager;
  SymbolCache rangeFunctions;
  SymbolCache arrayFunctions;
  SymbolCache setFunctions;
  SymbolCache maxFunctions;
  SymbolCache minFunctions;
  SymbolCache derefFunctions;
  SymbolCache depthFunctions;
  SymbolCache pointerSubstitutionVariables;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_PROGRAM_ARTIFICIALXTERMS_H
