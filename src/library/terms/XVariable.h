//===- XVariable.h - Program variables --------------------------*- C++ -*-===//
//
// A variable is equal only to itself; two variables of equal name and type
// are different terms.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XVARIABLE_H
#define MIRZEL_LIBRARY_TERMS_XVARIABLE_H

#include "library/terms/XTerm.h"

#include <string>

namespace mirzel {
namespace library {

class XVariable : public XMemoryObject {
public:
  /// An empty name becomes "x" followed by the variable's creation number.
  /// A variable made with wholeName set prints its whole name at every
  /// level: its name already says which object it is (a global's LLVM name,
  /// the text of a memory object), and cutting it could give two objects
  /// one name.
  static Handle<XVariable> create(XType const *type, bool definedEverywhere,
                                  std::string name, bool wholeName = false);
  /// The variable that stands for a null pointer constant, named
  /// "ConstantNullPointer". It is told apart by how it was made, not by its
  /// name: a program's own variable may bear that name too.
  static Handle<XVariable> createNullPointer(XType const *type);

  std::string const &getVarName() const { return name; }
  /// False for a variable made without a name (it is named numberedName()).
  bool hasOwnName() const { return name != numberedName(); }
  bool keepsWholeName() const { return wholeName; }
  bool isNullPointer() const { return nullPointer; }

  /// Orders variables by creation number.
  int _compare(XTerm const *other) const override;
  /// The empty string: a variable has no operator.
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  /// Level 0: "x" + creation number; level 1: the name; level 2 and above:
  /// the name up to its first "." ("0" for the null pointer), or the whole
  /// name of a variable made with wholeName.
  std::string getStrExprFlattened(int level, bool plainLoads) const override;
  std::string getName(bool withType, bool unused) const override;
  std::string toString(bool withTypes, bool plainLoads) const override;

  /// True for variables and their subclass, the loaded variables.
  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XVariableId ||
           t->getSubClassId() == XVariableLoadedId;
  }

protected:
  /// For subclasses (the loaded variables), which fix their own kind and hash
  /// contribution; they may set the name afterwards with setName.
  XVariable(SubClassId kind, XType const *type, bool definedEverywhere,
            unsigned hashContribution, std::string name);
  void setName(std::string newName) { name = std::move(newName); }

private:
  XVariable(XType const *type, bool definedEverywhere, std::string name,
            bool wholeName);
  std::string name;
  bool wholeName = false;
  bool nullPointer = false;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XVARIABLE_H
