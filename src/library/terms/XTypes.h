//===- XTypes.h - Types of terms and the type manager -----------*- C++ -*-===//
//
// Types are immutable and handed around as plain `XType const*`. A manager
// keeps one object per basic type and per structurally distinct compound type.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTYPES_H
#define MIRZEL_LIBRARY_TERMS_XTYPES_H

#include "library/terms/Handle.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mirzel {
namespace library {

class XMemoryManager;
class XTupleType;

/// Base of the ten kinds of types. Equal types are recognised with
/// `compare`, not by address: only the types of one manager are unique.
class XType {
public:
  enum SubClassId : uint32_t {
    IntegerTypeId = 0,
    UnsignedIntegerTypeId = 1,
    RealTypeId = 2,
    BooleanTypeId = 3,
    OpaqueTypeId = 4,
    PointerTypeId = 5,
    VoidTypeId = 6,
    TupleTypeId = 7,
    ArrayTypeId = 8,
    FunctionTypeId = 9
  };

  /// Structural three-way comparison with a type of the same kind. The lists
  /// hold the pairs of tuples whose comparison is in progress (so recursive
  /// tuples terminate); `incomplete` holds tuples still under construction.
  virtual int _compare(XType const *other,
                       std::list<XTupleType const *> &thisSide,
                       std::list<XTupleType const *> &otherSide,
                       std::set<XType const *> const *incomplete) const = 0;

  /// Whether `t` is reachable through pointees, elements or components.
  virtual bool _linkingto(XType const *t,
                          std::list<XTupleType const *> &visited) const = 0;

  virtual ~XType();

  /// The type's text. `enclosing` lists the tuples being printed around this
  /// one (outermost first); tuples in `incomplete` print as their number.
  virtual std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const = 0;

  /// -1, 0 or 1; kinds first, then structure.
  int compare(XType const *other) const;

  /// The comparison core used for nested types: types under construction
  /// (in `incomplete`) sort after all finished types, among themselves by
  /// creation number.
  int __compare(XType const *other, std::list<XTupleType const *> &thisSide,
                std::list<XTupleType const *> &otherSide,
                std::set<XType const *> const *incomplete) const;

  /// The kind's name for messages ("unknown" for unsigned, void, function).
  std::string getSubClassStringID() const;

  SubClassId getSubClassId() const { return subClassId; }

  /// Process-wide increasing number of the type object; stands in for its
  /// address in texts and in the order of incomplete tuples.
  uint64_t getCreationNumber() const { return creationNumber; }

  /// Less-than over types, optionally treating a set of tuples (which it
  /// owns) as incomplete.
  class cmpXType {
  public:
    cmpXType() = default;
    explicit cmpXType(std::set<XType const *> incomplete)
        : incomplete(std::move(incomplete)) {}
    bool operator()(XType const *a, XType const *b) const;

  private:
    std::optional<std::set<XType const *>> incomplete;
  };

protected:
  explicit XType(SubClassId id);
  XType(XType const &) = delete;
  XType &operator=(XType const &) = delete;

private:
  SubClassId subClassId;
  uint64_t creationNumber;
};

class XVoidType : public XType {
public:
  XVoidType() : XType(VoidTypeId) {}
  int _compare(XType const *, std::list<XTupleType const *> &,
               std::list<XTupleType const *> &,
               std::set<XType const *> const *) const override;
  bool _linkingto(XType const *,
                  std::list<XTupleType const *> &) const override;
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  static bool classof(XType const *t) {
    return t->getSubClassId() == VoidTypeId;
  }
};

/// Base of the scalar kinds; they all compare equal within their kind.
class XScalarType : public XType {
public:
  int _compare(XType const *, std::list<XTupleType const *> &,
               std::list<XTupleType const *> &,
               std::set<XType const *> const *) const override;
  bool _linkingto(XType const *,
                  std::list<XTupleType const *> &) const override;
  static bool classof(XType const *t) {
    SubClassId k = t->getSubClassId();
    return k <= PointerTypeId;
  }

protected:
  explicit XScalarType(SubClassId id) : XType(id) {}
};

class XIntegerType : public XScalarType {
public:
  XIntegerType() : XScalarType(IntegerTypeId) {}
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  /// Also true for unsigned integers, the subclass.
  static bool classof(XType const *t) {
    return t->getSubClassId() == IntegerTypeId ||
           t->getSubClassId() == UnsignedIntegerTypeId;
  }

protected:
  explicit XIntegerType(SubClassId id) : XScalarType(id) {}
};

class XUnsignedIntegerType : public XIntegerType {
public:
  XUnsignedIntegerType() : XIntegerType(UnsignedIntegerTypeId) {}
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  static bool classof(XType const *t) {
    return t->getSubClassId() == UnsignedIntegerTypeId;
  }
};

class XRealType : public XScalarType {
public:
  XRealType() : XScalarType(RealTypeId) {}
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  static bool classof(XType const *t) {
    return t->getSubClassId() == RealTypeId;
  }
};

class XBooleanType : public XScalarType {
public:
  XBooleanType() : XScalarType(BooleanTypeId) {}
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  static bool classof(XType const *t) {
    return t->getSubClassId() == BooleanTypeId;
  }
};

class XOpaqueType : public XScalarType {
public:
  XOpaqueType() : XScalarType(OpaqueTypeId) {}
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;
  static bool classof(XType const *t) {
    return t->getSubClassId() == OpaqueTypeId;
  }
};

/// Pointer types compare by pointee only; the memory manager they were made
/// with travels along but takes no part in identity.
class XPointerType : public XScalarType {
public:
  XPointerType(XType const *pointee, Handle<XMemoryManager> memoryManager);
  ~XPointerType() override;
  int _compare(XType const *other, std::list<XTupleType const *> &thisSide,
               std::list<XTupleType const *> &otherSide,
               std::set<XType const *> const *incomplete) const override;
  bool _linkingto(XType const *t,
                  std::list<XTupleType const *> &visited) const override;
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;

  XType const *getPointee() const { return pointee; }
  Handle<XMemoryManager> getMemoryManager() const { return memoryManager; }

  static bool classof(XType const *t) {
    return t->getSubClassId() == PointerTypeId;
  }

private:
  XType const *pointee;
  Handle<XMemoryManager> memoryManager;
};

class XAggregateType : public XType {
public:
  static bool classof(XType const *t) {
    return t->getSubClassId() == TupleTypeId ||
           t->getSubClassId() == ArrayTypeId;
  }

protected:
  explicit XAggregateType(SubClassId id) : XType(id) {}
};

/// Arrays are indexed by integers.
class XArrayType : public XAggregateType {
public:
  explicit XArrayType(XType const *elementType);
  int _compare(XType const *other, std::list<XTupleType const *> &thisSide,
               std::list<XTupleType const *> &otherSide,
               std::set<XType const *> const *incomplete) const override;
  bool _linkingto(XType const *t,
                  std::list<XTupleType const *> &visited) const override;
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;

  XType const *getElementType() const { return elementType; }

  static bool classof(XType const *t) {
    return t->getSubClassId() == ArrayTypeId;
  }

private:
  XType const *elementType;
};

/// Structure type; may point back to itself or to enclosing tuples, so it is
/// built through the manager's three-step protocol and compared
/// co-inductively.
class XTupleType : public XAggregateType {
public:
  XTupleType();
  int _compare(XType const *other, std::list<XTupleType const *> &thisSide,
               std::list<XTupleType const *> &otherSide,
               std::set<XType const *> const *incomplete) const override;
  bool _linkingto(XType const *t,
                  std::list<XTupleType const *> &visited) const override;
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;

  std::vector<XType const *> const &getComponents() const { return components; }
  unsigned getNumComponents() const { return components.size(); }
  XType const *getComponent(unsigned i) const { return components.at(i); }
  /// Positions whose component is a pointer to this very tuple.
  std::set<unsigned> const &getSelfPointerPositions() const {
    return selfPointerPositions;
  }

  static bool classof(XType const *t) {
    return t->getSubClassId() == TupleTypeId;
  }

private:
  friend class XTypeManager;
  std::vector<XType const *> components;
  std::set<unsigned> selfPointerPositions;
};

class XFunctionType : public XType {
public:
  XFunctionType(std::vector<XType const *> argumentTypes,
                XType const *resultType, bool varArg);
  int _compare(XType const *other, std::list<XTupleType const *> &thisSide,
               std::list<XTupleType const *> &otherSide,
               std::set<XType const *> const *incomplete) const override;
  bool _linkingto(XType const *,
                  std::list<XTupleType const *> &) const override;
  std::string
  toString(std::list<XType const *> *enclosing = nullptr,
           std::set<XType const *> const *incomplete = nullptr) const override;

  std::vector<XType const *> const &getArgumentTypes() const {
    return argumentTypes;
  }
  XType const *getResultType() const { return resultType; }
  bool isVarArg() const { return varArg; }

  static bool classof(XType const *t) {
    return t->getSubClassId() == FunctionTypeId;
  }

private:
  std::vector<XType const *> argumentTypes;
  XType const *resultType;
  bool varArg;
};

/// Type objects that belong to no manager, shared by every term that needs
/// an integer, real or boolean type without one (constants, comparisons,
/// index terms). They live for the whole process, compare equal to a
/// manager's type of the same kind, and are never the same object as one.
XIntegerType const *getUnmanagedIntegerType();
XRealType const *getUnmanagedRealType();
XBooleanType const *getUnmanagedBooleanType();

/// Owner of the types of one analysis: one object per basic type and per
/// structurally distinct compound type.
class XTypeManager {
public:
  XTypeManager();
  ~XTypeManager();
  XTypeManager(XTypeManager const &) = delete;
  XTypeManager &operator=(XTypeManager const &) = delete;

  XVoidType const *getVoidType() const { return voidType; }
  XIntegerType const *getIntegerType() const { return integerType; }
  XUnsignedIntegerType const *getUnsignedIntegerType() const {
    return unsignedIntegerType;
  }
  XBooleanType const *getBooleanType() const { return booleanType; }
  XRealType const *getRealType() const { return realType; }
  XOpaqueType const *getOpaqueType() const { return opaqueType; }

  /// An equal existing pointer type is returned with the memory manager it
  /// was first made with.
  XPointerType const *getPointerType(XType const *pointee,
                                     Handle<XMemoryManager> memoryManager);
  XArrayType const *getArrayType(XType const *elementType);
  XFunctionType const *getFunctionType(XType const *argumentType,
                                       XType const *resultType, bool varArg);
  template <typename Iterator>
  XFunctionType const *getFunctionType(Iterator begin, Iterator end,
                                       XType const *resultType, bool varArg) {
    std::vector<XType const *> args(begin, end);
    return uniqueFunctionType(
        new XFunctionType(std::move(args), resultType, varArg));
  }

  /// Tuple construction: begin, add the components (pointers to the tuple
  /// come from getPointerType like any other), end. Constructions nest,
  /// innermost ending first; only the type the outermost end returns is
  /// guaranteed to stay valid.
  XTupleType *beginGetTupleType();
  void addSubType(XTupleType *tuple, XType const *component);
  XTupleType const *endGetTupleType();

private:
  using TypeSet = std::set<XType const *, XType::cmpXType>;

  XFunctionType const *uniqueFunctionType(XFunctionType *t);
  /// Uniquing of pointer and array types over `inner`.
  XType const *uniqueOver(XType *t, XType const *inner);

  TypeSet types;
  std::map<XType const *, XTupleType const *> dependsOn;
  std::list<XTupleType *> openTuples;
  std::map<XTupleType const *, TypeSet> typesOverOpenTuple;
  std::map<XTupleType const *, std::set<XTupleType const *>>
      openTupleDependencies;
  /// Types that stayed in use without entering `types` (a duplicate met
  /// only after its tuple was finished); freed with the manager.
  std::vector<XType const *> strayTypes;

  XVoidType const *voidType;
  XIntegerType const *integerType;
  XUnsignedIntegerType const *unsignedIntegerType;
  XBooleanType const *booleanType;
  XRealType const *realType;
  XOpaqueType const *opaqueType;
};

} // namespace library
} // namespace mirzel

#endif // MIRZEL_LIBRARY_TERMS_XTYPES_H
