//===- UpdateChainRewriters.cpp - Shadow and array-index rewriting --------===//

#include "library/bounds/update-chain/UpdateChainRewriters.h"

#include "llvm/Support/Casting.h"


namespace mirzel {
namespace library {

//===----------------------------------------------------------------------===//
// Non-fixed array indices
//===----------------------------------------------------------------------===//

namespace {

/// Sets a flag for the lifetime of the object and puts back what it was.
class FlagSetter {
public:
  // The old value is copied before the body sets the flag, so a setter nested inside another
  // restores true, not false, and the outer index is still treated as one.
  explicit FlagSetter(bool &Flag) : flag(Flag), old(Flag) { flag = true; }
  ~FlagSetter() { flag = old; }

private:
  bool &flag;
  bool old;
};

bool isIntegerTyped(Handle<XTerm const> const &T) {
  XType::SubClassId Kind = T->getType()->getSubClassId();
  return Kind == XType::IntegerTypeId || Kind == XType::UnsignedIntegerTypeId;
}

} // namespace

ReplaceNonFixedArrayAccessIndecesByUndefined::
    ~ReplaceNonFixedArrayAccessIndecesByUndefined() = default;

Handle<XTerm const>
ReplaceNonFixedArrayAccessIndecesByUndefined::visitXConstant(
    Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
ReplaceNonFixedArrayAccessIndecesByUndefined::visitXVariable(
    Handle<XVariable const> T) {
  // Outside an index the variable stays: in a[i] + i with a rejected i, only the i between the
  // brackets changes.
  if (insideIndex && isIntegerTyped(T) && !checker->check(T))
    return XVariable::create(T->getType(), true, "?");
  return T;
}

Handle<XTerm const>
ReplaceNonFixedArrayAccessIndecesByUndefined::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  // The base is visited under the caller's flag, so it counts as part of an index only when this
  // whole access sits inside one, as b does in a[b[i]].
  Handle<XTerm const> Base = visitXTerm(T->getBase());
  if (!Base)
    return Base;
  Handle<XTerm const> Index;
  {
    FlagSetter InIndex(insideIndex);
    Index = visitXTerm(T->getIndex());
  }
  if (!Index)
    return Index;
  if (Base == T->getBase() && Index == T->getIndex())
    return T;
  return XArrayAccess::create(T->getType(), Base, Index);
}

Handle<XTerm const>
ReplaceNonFixedArrayAccessIndecesByUndefined::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  Handle<XTerm const> Address;
  {
    FlagSetter InIndex(insideIndex);
    Address = visitXTerm(T->getAddress());
  }
  if (!Address)
    return Address;
  // The lookup uses the old address, since the rewritten one may hold undefined variables. Even
  // with an unchanged address, a load is rebuilt when the memory state yields another object there
  // than T recorded.
  Handle<XMemoryObject const> Object =
      memoryState->dereference(T->getAddress());
  if (Address == T->getAddress() && Object == T->getMemoryObject())
    return T;
  // Read the moved address again, as the kind of object the old one denotes.
  switch (Object->getSubClassId()) {
  case XTerm::XVariableId:
  case XTerm::XVariableLoadedId:
    return XVariableLoaded::create(T->getType(), Address, memoryState);
  case XTerm::XArrayAccessId:
  case XTerm::XArrayAccessLoadedId:
    return XArrayAccessLoaded::create(T->getType(), Address, memoryState);
  case XTerm::XTupleAccessId:
  case XTerm::XTupleAccessLoadedId:
    return XTupleAccessLoaded::create(T->getType(), Address, memoryState);
  default:
    // For an object of another kind the rewritten address is dropped and T keeps its old one.
    return T;
  }
}

Handle<XTerm const>
ReplaceNonFixedArrayAccessIndecesByUndefined::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  // The flag covers the whole inherited visit, whereas visitXArrayAccess sets it for the index
  // alone.
  FlagSetter InIndex(insideIndex);
  return XTermXTermVisitorWithMemoryState::visitXGetElementPtr(T);
}

//===----------------------------------------------------------------------===//
// Pointer shadows
//===----------------------------------------------------------------------===//

ReplacePointersByTheirShadow::~ReplacePointersByTheirShadow() = default;

// Relies on the caller having cleared the flag before the visit that produced R. Each enclosing
// visit passes R up in place of its own term, so a cast of p[0] collapses to the shadow of p.
Handle<XTerm const>
ReplacePointersByTheirShadow::replacedOr(Handle<XTerm const> R,
                                         Handle<XTerm const> T) {
  return replaced ? R : T;
}

Handle<XVariable const>
ReplacePointersByTheirShadow::getBoundVariable(Handle<XTerm const> S) {
  if (!S || !llvm::isa<XVariable>(S.get()))
    return Handle<XVariable const>();
  Handle<XVariable const> Shadow(S);
  XShadowEnvironment::VariableToVariable &Bounds =
      shadowEnvironment->shadowBoundVariables;
  auto Found = Bounds.find(Shadow);
  if (Found != Bounds.end() && Found->second)
    return Found->second;
  Handle<XVariable const> Bound =
      XVariable::create(shadowEnvironment->typeManager->getIntegerType(), true,
                        Shadow->getName(false, true) + "_bound");
  // Both directions are recorded: this entry makes later requests return the same variable, the
  // next one leads from a bound back to its shadow.
  Bounds[Shadow] = Bound;
  shadowEnvironment->boundVariableShadows[Bound] = Shadow;
  return Bound;
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXVariable(Handle<XVariable const> T) {
  if (T->getType()->getSubClassId() != XType::PointerTypeId ||
      !shadowEnvironment)
    return T;
  auto Found = shadowEnvironment->integerShadows.find(T);
  // Leaving the flag unset here makes the enclosing accesses and casts keep their original terms
  // too.
  if (Found == shadowEnvironment->integerShadows.end() || !Found->second)
    return T;
  if (!boundMode) {
    replaced = true;
    return Found->second;
  }
  Handle<XVariable const> Bound = getBoundVariable(Found->second);
  // A shadow that is no variable has no bound, so the pointer stays and the enclosing call is kept
  // whole.
  if (!Bound)
    return T;
  replaced = true;
  return Bound;
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXArrayAccess(Handle<XArrayAccess const> T) {
  // Only an element at a fixed position stands for the pointer itself.
  if (!llvm::isa<XIntConstant>(T->getIndex().get()))
    return T;
  // The flag may still be set from a sibling visited earlier; without this reset, p[0] with no
  // shadow for p would come back as plain p.
  replaced = false;
  return replacedOr(visitXTerm(T->getBase()), T);
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXTupleAccess(Handle<XTupleAccess const> T) {
  replaced = false;
  return replacedOr(visitXTerm(T->getBase()), T);
}

Handle<XTerm const> ReplacePointersByTheirShadow::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  if (!T->getBase())
    return T;
  replaced = false;
  // Only the base is visited, so the offsets do not enter the result: an address computed from p
  // reads as p's shadow whatever its indices are.
  return replacedOr(visitXTerm(T->getBase()), T);
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXCastExpr(Handle<XCastExpr const> T) {
  replaced = false;
  return replacedOr(visitXTerm(T->getOperand()), T);
}

Handle<XTerm const>
ReplacePointersByTheirShadow::visitXFunctionApp(Handle<XFunctionApp const> T) {
  if (T->getArguments().empty())
    return T;
  std::string Name = T->getFunction()->getName(false, false);
  if (Name == "Deref" || Name == "CurrPos") {
    replaced = false;
    return replacedOr(visitXTerm(T->getArguments().front()), T);
  }
  if (Name == "TotalDeref" || Name == "array_length") {
    replaced = false;
    // With shadow s for p, array_length(p) becomes s_bound, while CurrPos(p) becomes s. The mode
    // is cleared again before returning, otherwise pointers visited later would turn into bounds
    // as well.
    boundMode = true;
    Handle<XTerm const> R = visitXTerm(T->getArguments().front());
    boundMode = false;
    return replacedOr(R, T);
  }
  // The arguments of other functions are not visited, so pointers inside them keep their form.
  return T;
}

} // namespace library
} // namespace mirzel
