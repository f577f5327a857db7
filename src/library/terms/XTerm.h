//===- XTerm.h - Base of all terms ------------------------------*- C++ -*-===//
//
// Terms are immutable symbolic expressions made only by static `create`
// factories that return handles. Equality and order are structural, except
// that a variable equals only itself.
//
//===----------------------------------------------------------------------===//

#ifndef MIRZEL_LIBRARY_TERMS_XTERM_H
#define MIRZEL_LIBRARY_TERMS_XTERM_H

#include "library/terms/Handle.h"
#include "library/terms/XTypes.h"

#include "llvm/Support/Casting.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace llvm {
class raw_ostream;
} // namespace llvm

namespace mirzel {
namespace library {

class XTerm;

/// Observer told when a term is destroyed. The memory manager derives from
/// it. The destructor is virtual so that dropping a handle held through this
/// base is always sound.
class XTermDestructorCallBack {
public:
  virtual void termIsDestroyed(XTerm const *term) = 0;
  virtual ~XTermDestructorCallBack();
};

/// Base of the 22 kinds of terms.
class XTerm {
public:
  /// The kind number; it also orders terms of different kinds.
  enum SubClassId : uint32_t {
#define XTERM_KIND(Number, Class, Text) Class##Id = Number,
#include "library/terms/XTermKinds.def"
  };
  static constexpr unsigned NumSubClassIds = 22;

  /// Three-way comparison with a term of the same kind.
  virtual int _compare(XTerm const *other) const = 0;

  /// The term with its constant operands removed; `self` is a handle to
  /// this very term, returned when nothing changes.
  virtual Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const = 0;

  virtual ~XTerm();

  /// One level: the operator applied to the names of the operands.
  virtual std::string getStrExpr(bool withTypes, bool plainLoads) const = 0;
  /// The whole tree at a pretty-print level.
  virtual std::string getStrExprFlattened(int level, bool plainLoads) const = 0;
  /// "x" followed by the creation number; with `withType`, "::" and the type.
  virtual std::string getName(bool withType, bool unused) const;
  /// "(define x<number> <one level>)::<type>".
  virtual std::string toString(bool withTypes, bool plainLoads) const;
  /// The term's identity; loaded terms answer with the value they read.
  virtual XTerm const *getID() const;

  /// -1, 0 or 1: identity gives 0, then kind numbers, then `_compare`.
  int compare(XTerm const *other) const;
  int compare(Handle<XTerm const> const &other) const {
    return compare(other.get());
  }

  SubClassId getSubClassId() const { return subClassId; }
  XType const *getType() const { return type; }
  bool isDefinedEverywhere() const { return definedEverywhere; }
  unsigned getHashValue() const { return hashValue; }
  /// Process-wide increasing number given at construction; stands in for the
  /// term's address in texts and in the order of variables.
  uint64_t getCreationNumber() const { return creationNumber; }
  /// "x" and the creation number: the text of a term without a name of its
  /// own.
  std::string numberedName() const;

  /// Conditions asserted together with the term by the solver interface.
  std::list<Handle<XTerm const>> const &getConditions() const {
    return conditions;
  }
  std::list<Handle<XTermDestructorCallBack>> const &
  getDestructorCallBacks() const {
    return destructorCallBacks;
  }
  /// Registers an observer of this term's destruction.
  void addDestructorCallBack(Handle<XTermDestructorCallBack> callBack) const {
    destructorCallBacks.push_back(callBack);
  }

  std::string getSubClassStringID() const;
  /// The text of a kind number; "unkown" for a number that is no kind.
  static std::string getSubClassStringID(unsigned kind);

  /// The term order: a before b exactly when a compares below b. Empty
  /// handles sort first.
  struct cmpXTerm {
    bool operator()(XTerm const *a, XTerm const *b) const {
      if (!a || !b)
        return !a && b;
      return a->compare(b) < 0;
    }
    template <typename A, typename B>
    bool operator()(Handle<A> const &a, Handle<B> const &b) const {
      return (*this)(static_cast<XTerm const *>(a.get()),
                     static_cast<XTerm const *>(b.get()));
    }
  };

  /// Pairs of terms (a term before and after a step, say) in the term
  /// order of their first, then of their second terms.
  struct cmpXTermPair {
    using Pair = std::pair<Handle<XTerm const>, Handle<XTerm const>>;
    bool operator()(Pair const &a, Pair const &b) const {
      if (int c = a.first->compare(b.first))
        return c < 0;
      return a.second->compare(b.second) < 0;
    }
  };

  /// Sequences of terms (the conditions of a guard, say), shorter ones
  /// first, then element by element in the term order.
  struct cmpXTermSequence {
    using Sequence = std::vector<Handle<XTerm const>>;
    bool operator()(Sequence const &a, Sequence const &b) const {
      if (a.size() != b.size())
        return a.size() < b.size();
      for (std::size_t i = 0; i < a.size(); ++i)
        if (int c = a[i]->compare(b[i]))
          return c < 0;
      return false;
    }
  };

protected:
  XTerm(SubClassId subClassId, XType const *type, bool definedEverywhere,
        unsigned hashContribution);
  XTerm(XTerm const &) = delete;
  XTerm &operator=(XTerm const &) = delete;

  /// Subclasses whose hash depends on the object's identity add it here.
  void addToHashValue(unsigned contribution) { hashValue += contribution; }

private:
  SubClassId subClassId;
  XType const *type;
  bool definedEverywhere;
  unsigned hashValue;
  uint64_t creationNumber;
  std::list<Handle<XTerm const>> conditions;
  mutable std::list<Handle<XTermDestructorCallBack>> destructorCallBacks;
};

/// The term order as a free function.
bool cmpXTerm(Handle<XTerm const> a, Handle<XTerm const> b);

/// Writes the flattened text at the configured pretty-print level, loads
/// shown plain unless pointer dereferences are to be printed.
llvm::raw_ostream &operator<<(llvm::raw_ostream &os, Handle<XTerm const> t);
std::ostream &operator<<(std::ostream &os, Handle<XTerm const> t);

/// Base of the constants (kinds 6 to 8); removing constants keeps them.
class XConstant : public XTerm {
public:
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  static bool classof(XTerm const *t) {
    return t->getSubClassId() >= XIntConstantId &&
           t->getSubClassId() <= XRealConstantId;
  }

protected:
  using XTerm::XTerm;
};

/// Base of the terms that denote a place in memory (kinds 0 to 5).
class XMemoryObject : public XTerm {
public:
  Handle<XTerm const>
  _removeAllConstants(Handle<XTerm const> self) const override;
  static bool classof(XTerm const *t) {
    return t->getSubClassId() <= XTupleAccessLoadedId;
  }
  static bool classof(Handle<XTerm const> const &t) { return classof(t.get()); }

protected:
  using XTerm::XTerm;
};

/// Base of the composite kinds 9 to 21.
class XExpression : public XTerm {
public:
  static bool classof(XTerm const *t) {
    return t->getSubClassId() >= XACExprId;
  }

protected:
  using XTerm::XTerm;
};

/// An abstract yes-or-no question about a term.
class TermChecker {
public:
  virtual bool check(Handle<XTerm const> term) = 0;
  virtual ~TermChecker();
};

} // namespace library
} // namespace mirzel

namespace llvm {
/// Lets isa/cast/dyn_cast look through handles (the result is a raw pointer;
/// keep a handle alive while using it).
template <typename T> struct simplify_type<::Handle<T>> {
  using SimpleType = T *;
  static SimpleType getSimplifiedValue(::Handle<T> &h) { return h.get(); }
};
template <typename T> struct simplify_type<const ::Handle<T>> {
  using SimpleType = T *;
  static SimpleType getSimplifiedValue(const ::Handle<T> &h) { return h.get(); }
};
} // namespace llvm

#endif // MIRZEL_LIBRARY_TERMS_XTERM_H
