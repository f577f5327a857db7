//===- XAccessExprs.h - Memory accesses, loads and applications -*- C++ -*-===//
//
// Terms that describe memory and calls: array and tuple accesses (the memory
// objects of data structures), loaded terms (the value a memory object holds
// in a memory state), getelementptr address terms, applications of
// uninterpreted functions, and the index, basis and initial-value wrappers.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XACCESSEXPRS_H
#define MIRZEL_LIBRARY_TERMS_XACCESSEXPRS_H

#include "library/terms/XTerm.h"
#include "library/terms/XVariable.h"

#include <list>
#include <string>
#include <utility>
#include <vector>

namespace mirzel {
namespace library {

class XMemoryState;

/// Base of the array and tuple accesses (kinds 2 to 5).
class XDataStructureAccess : public XMemoryObject {
public:
  /// The accessed array or structure.
  Handle<XTerm const> const &getBase() const { return base; }

  static bool classof(XTerm const *t) {
    return t->getSubClassId() >= XArrayAccessId &&
           t->getSubClassId() <= XTupleAccessLoadedId;
  }
  static bool classof(Handle<XTerm const> const &t) { return classof(t.get()); }

protected:
  XDataStructureAccess(SubClassId kind, XType const *type,
                       bool definedEverywhere, unsigned hashContribution,
                       Handle<XTerm const> base)
      : XMemoryObject(kind, type, definedEverywhere, hashContribution),
        base(std::move(base)) {}

  /// Loaded accesses learn their base only after dereferencing their address.
  Handle<XTerm const> base;
};

/// Element `index` of the array `base`.
class XArrayAccess : public XDataStructureAccess {
public:
  static Handle<XArrayAccess> create(XType const *type,
                                     Handle<XTerm const> base,
                                     Handle<XTerm const> index);

  Handle<XTerm const> const &getIndex() const { return index; }

  int _compare(XTerm const *other) const override;
  /// Removes the constants of the index; a loaded access gives a plain one.
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  /// Deref(p)[0] prints as "*" followed by p.
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  /// True for plain and loaded array accesses.
  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XArrayAccessId ||
           t->getSubClassId() == XArrayAccessLoadedId;
  }

protected:
  XArrayAccess(SubClassId kind, XType const *type, bool definedEverywhere,
               unsigned hashContribution, Handle<XTerm const> base,
               Handle<XTerm const> index)
      : XDataStructureAccess(kind, type, definedEverywhere, hashContribution,
                             std::move(base)),
        index(std::move(index)) {}

  Handle<XTerm const> index;
};

/// Field `fieldNumber` of the structure `base`.
class XTupleAccess : public XDataStructureAccess {
public:
  static Handle<XTupleAccess>
  create(XType const *type, Handle<XTerm const> base, unsigned fieldNumber);

  unsigned getFieldNumber() const { return fieldNumber; }

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  /// True for plain and loaded tuple accesses.
  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTupleAccessId ||
           t->getSubClassId() == XTupleAccessLoadedId;
  }

protected:
  XTupleAccess(SubClassId kind, XType const *type, bool definedEverywhere,
               unsigned hashContribution, Handle<XTerm const> base,
               unsigned fieldNumber)
      : XDataStructureAccess(kind, type, definedEverywhere, hashContribution,
                             std::move(base)),
        fieldNumber(fieldNumber) {}

  unsigned fieldNumber;
};

/// What the three loaded kinds share: the address read through, the state
/// read in, the memory object the address denotes there and the value it
/// holds. All four are fixed when the term is made; a binding added to the
/// state later does not change the term.
class XLoadInfo {
public:
  /// The load part of a loaded variable, array access or tuple access; null
  /// for every other term.
  static XLoadInfo const *get(XTerm const *t);

  Handle<XTerm const> const &getAddress() const { return address; }
  Handle<XMemoryState> const &getMemoryState() const { return memoryState; }
  Handle<XMemoryObject const> const &getMemoryObject() const {
    return memoryObject;
  }
  Handle<XTerm const> const &getLoadedValue() const { return loadedValue; }

protected:
  XLoadInfo(Handle<XTerm const> address, Handle<XMemoryState> state);
  ~XLoadInfo();

  /// The text of a load: the value read when `plainLoads`, else "(load <what>
  /// <address>)".
  std::string loadText(char const *what, bool withTypes, bool plainLoads) const;
  std::string loadTextFlattened(char const *what, int level,
                                bool plainLoads) const;

  Handle<XTerm const> address;
  Handle<XMemoryState> memoryState;
  Handle<XMemoryObject const> memoryObject;
  Handle<XTerm const> loadedValue;
};

/// The value of a variable-like memory object read through `address`. It is
/// a variable named "x" followed by its own creation number.
class XVariableLoaded : public XVariable, public XLoadInfo {
public:
  static Handle<XVariableLoaded> create(XType const *type,
                                        Handle<XTerm const> address,
                                        Handle<XMemoryState> state);

  /// By loaded value only.
  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;
  XTerm const *getID() const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XVariableLoadedId;
  }

private:
  XVariableLoaded(XType const *type, Handle<XTerm const> address,
                  Handle<XMemoryState> state);
};

/// The value of an array element read through `address`; its base and index
/// are those of the array access the address denotes.
class XArrayAccessLoaded : public XArrayAccess, public XLoadInfo {
public:
  static Handle<XArrayAccessLoaded> create(XType const *type,
                                           Handle<XTerm const> address,
                                           Handle<XMemoryState> state);

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;
  XTerm const *getID() const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XArrayAccessLoadedId;
  }

private:
  XArrayAccessLoaded(XType const *type, Handle<XTerm const> address,
                     Handle<XMemoryState> state);
};

/// The value of a structure field read through `address`; its base and field
/// number are those of the tuple access the address denotes.
class XTupleAccessLoaded : public XTupleAccess, public XLoadInfo {
public:
  static Handle<XTupleAccessLoaded> create(XType const *type,
                                           Handle<XTerm const> address,
                                           Handle<XMemoryState> state);

  int _compare(XTerm const *other) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;
  XTerm const *getID() const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XTupleAccessLoadedId;
  }

private:
  XTupleAccessLoaded(XType const *type, Handle<XTerm const> address,
                     Handle<XMemoryState> state);
};

/// The address an LLVM getelementptr computes: `offset` whole objects past
/// `base`, then `indices` into the pointee's structure and array levels. An
/// empty base stands for the null pointer.
class XGetElementPtr : public XExpression {
public:
  static Handle<XGetElementPtr>
  create(XType const *type, Handle<XTerm const> base,
         Handle<XTerm const> offset,
         std::list<Handle<XTerm const>> const &indices);

  Handle<XTerm const> const &getBase() const { return base; }
  Handle<XTerm const> const &getOffset() const { return offset; }
  std::list<Handle<XTerm const>> const &getIndices() const { return indices; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XGetElementPtrId;
  }

private:
  XGetElementPtr(XType const *type, bool definedEverywhere,
                 unsigned hashContribution, Handle<XTerm const> base,
                 Handle<XTerm const> offset,
                 std::list<Handle<XTerm const>> indices);

  Handle<XTerm const> base;
  Handle<XTerm const> offset;
  std::list<Handle<XTerm const>> indices;
};

/// An uninterpreted function (a term of function type) applied to arguments.
/// Calls carry the memory state they happen in, so that their arguments can
/// be read there; the memory model's "Deref" applications carry none.
class XFunctionApp : public XExpression {
public:
  static Handle<XFunctionApp> create(Handle<XTerm const> function,
                                     Handle<XTerm const> argument);
  static Handle<XFunctionApp> create(Handle<XTerm const> function,
                                     Handle<XTerm const> argument,
                                     Handle<XMemoryState> state);
  /// Over a range of argument handles (list or vector); `state` may be empty.
  template <typename Iterator>
  static Handle<XFunctionApp> create(Handle<XTerm const> function,
                                     Iterator first, Iterator last,
                                     Handle<XMemoryState> state) {
    std::vector<Handle<XTerm const>> arguments;
    for (; first != last; ++first)
      arguments.push_back(Handle<XTerm const>(*first));
    return make(std::move(function), std::move(arguments), std::move(state));
  }

  Handle<XTerm const> const &getFunction() const { return function; }
  std::vector<Handle<XTerm const>> const &getArguments() const {
    return arguments;
  }
  unsigned getNumArguments() const { return arguments.size(); }
  /// The state the arguments are read in; empty for the applications the
  /// memory model and the artificial terms make.
  Handle<XMemoryState> const &getMemoryState() const { return memoryState; }

  /// Whether this is an application of a variable named "Deref" to at least
  /// one argument, the memory model's array behind a pointer.
  bool isDereference() const;

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  /// A dereference prints as "*" followed by the pointer.
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XFunctionAppId;
  }

private:
  static Handle<XFunctionApp> make(Handle<XTerm const> function,
                                   std::vector<Handle<XTerm const>> arguments,
                                   Handle<XMemoryState> state);
  XFunctionApp(XType const *type, bool definedEverywhere,
               unsigned hashContribution, Handle<XTerm const> function,
               std::vector<Handle<XTerm const>> arguments,
               Handle<XMemoryState> state);

  Handle<XTerm const> function;
  std::vector<Handle<XTerm const>> arguments;
  Handle<XMemoryState> memoryState;
};

/// The index of an array access, as a term of its own (integer typed).
class XArrayAccessIndex : public XExpression {
public:
  static Handle<XArrayAccessIndex> create(Handle<XArrayAccess const> access);

  Handle<XArrayAccess const> const &getAccess() const { return access; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XArrayAccessIndexId;
  }

private:
  explicit XArrayAccessIndex(Handle<XArrayAccess const> access);

  Handle<XArrayAccess const> access;
};

/// The data structure (basis) of an array or tuple access.
class XDSAccessDS : public XExpression {
public:
  static Handle<XDSAccessDS> create(Handle<XDataStructureAccess const> access);

  Handle<XDataStructureAccess const> const &getAccess() const { return access; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XDSAccessDSId;
  }

private:
  explicit XDSAccessDS(Handle<XDataStructureAccess const> access);

  Handle<XDataStructureAccess const> access;
};

/// The value `operand` has when the analysed loop nest is entered; defined
/// everywhere, whatever the operand.
class XInitialValue : public XExpression {
public:
  /// Typed with the operand's type.
  static Handle<XInitialValue> create(Handle<XTerm const> operand);
  /// Typed with `type` (rewriters keep the type of the term they rebuild).
  static Handle<XInitialValue> create(XType const *type,
                                      Handle<XTerm const> operand);

  Handle<XTerm const> const &getOperand() const { return operand; }

  int _compare(XTerm const *other) const override;
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  std::string getStrExpr(bool withTypes, bool plainLoads) const override;
  std::string getStrExprFlattened(int level, bool plainLoads) const override;

  static bool classof(XTerm const *t) {
    return t->getSubClassId() == XInitialValueId;
  }

private:
  XInitialValue(XType const *type, Handle<XTerm const> operand);

  Handle<XTerm const> operand;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XACCESSEXPRS_H
