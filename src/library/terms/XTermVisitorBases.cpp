//===- XTermVisitorBases.cpp - Checkers, walkers and rewriters ------------===//
//
// Recursion of the visitor bases over the composite term kinds.
//
//===----------------------------------------------------------------------===//

#include "library/terms/XTermVisitorBases.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <list>
#include <vector>

namespace mirzel {
namespace library {

namespace {

/// The diagnostic of the checker and the walker for a kind no visit handles.
void printUndefined(Handle<XTerm const> const &T) {
  // Goes to standard output, not to the error stream, so the line mixes with whatever else the
  // program prints there. The text names only the term's kind, not the term itself.
  llvm::outs() << "undefined: " << T->getSubClassStringID() << "\n";
}

} // namespace

//===----------------------------------------------------------------------===//
// Checker
//===----------------------------------------------------------------------===//

bool XTermCheckingVisitor::visitXTerm(Handle<XTerm const> T) {
  // Goes on to the visit for the term's kind. An override of this method has to call it, or
  // `_visitXTerm` itself, to keep the descent going.
  return _visitXTerm(T);
}

// With decisive false, the answers true, false, true stop at the second child and give false, and
// the third is never asked; true, true gives true. With decisive true, false, false gives false.
// An empty range decides nothing and gives `!decisive`.
template <typename Range>
bool XTermCheckingVisitor::ask(Range const &Children) {
  for (Handle<XTerm const> const &Child : Children)
    if (visitXTerm(Child) == decisive)
      return decisive;
  return !decisive;
}

// A braced list such as `{Left, Right}` cannot deduce the template's Range, so the visits with a
// fixed number of children need this overload.
bool XTermCheckingVisitor::ask(
    std::initializer_list<Handle<XTerm const>> Children) {
  // The explicit template argument selects the template above; a plain `ask(Children)` would
  // prefer this overload and call itself without end.
  return ask<std::initializer_list<Handle<XTerm const>>>(Children);
}

// Constants and plain variables end here unless a subclass overrides a visit on their way up. The
// answer is true whatever `decisive` is: a conjunction goes on to its next child, while a
// disjunction is decided by it at once.
bool XTermCheckingVisitor::visitXTermDefault(Handle<XTerm const> T) {
  printUndefined(T);
  return true;
}

// A loaded term has two children: the address it was read from and the value found there. Both
// count, so a checker for a property of variables sees those in the address too.
bool XTermCheckingVisitor::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return ask({T->getAddress(), T->getLoadedValue()});
}

bool XTermCheckingVisitor::visitXArrayAccess(Handle<XArrayAccess const> T) {
  return ask({T->getBase(), T->getIndex()});
}

bool XTermCheckingVisitor::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  return ask({T->getAddress(), T->getLoadedValue()});
}

// The field number is a plain number rather than a term, so the base is the only child to ask.
bool XTermCheckingVisitor::visitXTupleAccess(Handle<XTupleAccess const> T) {
  return ask({T->getBase()});
}

bool XTermCheckingVisitor::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  return ask({T->getAddress(), T->getLoadedValue()});
}

bool XTermCheckingVisitor::visitXAssocExpr(Handle<XACExpr const> T) {
  return ask(T->getOperands());
}

bool XTermCheckingVisitor::visitXACIExpr(Handle<XACIExpr const> T) {
  return ask(T->getOperands());
}

bool XTermCheckingVisitor::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  return ask({T->getLeft(), T->getRight()});
}

bool XTermCheckingVisitor::visitXCmpExpr(Handle<XCmpExpr const> T) {
  return ask({T->getLeft(), T->getRight()});
}

// The children are gathered in a vector first because their number varies: an optional base, the
// offset, then the indices. A base b with offset o and indices i, j is asked as b, o, i, j.
bool XTermCheckingVisitor::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  std::vector<Handle<XTerm const>> Children;
  // A getelementptr over null has no base term; there is nothing to ask.
  if (T->getBase())
    Children.push_back(T->getBase());
  // The offset is asked before the indices, and a decisive answer from it leaves the indices
  // unasked.
  Children.push_back(T->getOffset());
  Children.insert(Children.end(), T->getIndices().begin(),
                  T->getIndices().end());
  return ask(Children);
}

bool XTermCheckingVisitor::visitXCastExpr(Handle<XCastExpr const> T) {
  return ask({T->getOperand()});
}

bool XTermCheckingVisitor::visitXITEExpr(Handle<XITEExpr const> T) {
  return ask({T->getCondition(), T->getThen(), T->getElse()});
}

bool XTermCheckingVisitor::visitXNot(Handle<XNot const> T) {
  return ask({T->getOperand()});
}

// The applied function is a term of its own and is asked before the arguments. The memory state of
// the application is no child and is not looked at.
bool XTermCheckingVisitor::visitXFunctionApp(Handle<XFunctionApp const> T) {
  std::vector<Handle<XTerm const>> Children{T->getFunction()};
  Children.insert(Children.end(), T->getArguments().begin(),
                  T->getArguments().end());
  return ask(Children);
}

bool XTermCheckingVisitor::visitXArrayAccessIndex(
    Handle<XArrayAccessIndex const> T) {
  return ask({T->getAccess()});
}

bool XTermCheckingVisitor::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  return ask({T->getAccess()});
}

// Checkers do enter an initial value, unlike the walkers below, so the term inside it takes part
// in the answer.
bool XTermCheckingVisitor::visitXInitialValue(Handle<XInitialValue const> T) {
  return ask({T->getOperand()});
}

bool XTermCheckingVisitor::visitXNegate(Handle<XNegate const> T) {
  return ask({T->getOperand()});
}

//===----------------------------------------------------------------------===//
// Walker
//===----------------------------------------------------------------------===//

void XTermVoidVisitor::visitXTerm(Handle<XTerm const> T) { _visitXTerm(T); }

// Constants, plain variables and initial values arrive here unless a subclass overrides a visit on
// their way up. The walk then continues with the next sibling, since a walker has no result that
// could stop it.
void XTermVoidVisitor::visitXTermDefault(Handle<XTerm const> T) {
  printUndefined(T);
}

// The address is walked before the value, so a subclass that collects in visiting order meets the
// terms of the address first. A variable occurring in both is visited twice; nothing here removes
// duplicates.
void XTermVoidVisitor::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  visitXTerm(T->getAddress());
  visitXTerm(T->getLoadedValue());
}

void XTermVoidVisitor::visitXArrayAccess(Handle<XArrayAccess const> T) {
  visitXTerm(T->getBase());
  visitXTerm(T->getIndex());
}

void XTermVoidVisitor::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  visitXTerm(T->getAddress());
  visitXTerm(T->getLoadedValue());
}

void XTermVoidVisitor::visitXTupleAccess(Handle<XTupleAccess const> T) {
  visitXTerm(T->getBase());
}

void XTermVoidVisitor::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  visitXTerm(T->getAddress());
  visitXTerm(T->getLoadedValue());
}

// Operands are visited in the order the term stores them, repeated ones each time they occur.
void XTermVoidVisitor::visitXAssocExpr(Handle<XACExpr const> T) {
  for (Handle<XTerm const> const &Op : T->getOperands())
    visitXTerm(Op);
}

void XTermVoidVisitor::visitXACIExpr(Handle<XACIExpr const> T) {
  for (Handle<XTerm const> const &Op : T->getOperands())
    visitXTerm(Op);
}

void XTermVoidVisitor::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  visitXTerm(T->getLeft());
  visitXTerm(T->getRight());
}

void XTermVoidVisitor::visitXCmpExpr(Handle<XCmpExpr const> T) {
  visitXTerm(T->getLeft());
  visitXTerm(T->getRight());
}

// The base is tested because the dispatcher asserts that its handle holds a term, and a
// getelementptr over null has none.
void XTermVoidVisitor::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  if (T->getBase())
    visitXTerm(T->getBase());
  visitXTerm(T->getOffset());
  for (Handle<XTerm const> const &Index : T->getIndices())
    visitXTerm(Index);
}

void XTermVoidVisitor::visitXCastExpr(Handle<XCastExpr const> T) {
  visitXTerm(T->getOperand());
}

void XTermVoidVisitor::visitXITEExpr(Handle<XITEExpr const> T) {
  visitXTerm(T->getCondition());
  visitXTerm(T->getThen());
  visitXTerm(T->getElse());
}

void XTermVoidVisitor::visitXNot(Handle<XNot const> T) {
  visitXTerm(T->getOperand());
}

// Function first, then the arguments from left to right, the same order the checker uses.
void XTermVoidVisitor::visitXFunctionApp(Handle<XFunctionApp const> T) {
  visitXTerm(T->getFunction());
  for (Handle<XTerm const> const &Arg : T->getArguments())
    visitXTerm(Arg);
}

void XTermVoidVisitor::visitXArrayAccessIndex(
    Handle<XArrayAccessIndex const> T) {
  visitXTerm(T->getAccess());
}

void XTermVoidVisitor::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  visitXTerm(T->getAccess());
}

void XTermVoidVisitor::visitXNegate(Handle<XNegate const> T) {
  visitXTerm(T->getOperand());
}

//===----------------------------------------------------------------------===//
// Rewriter
//===----------------------------------------------------------------------===//

Handle<XTerm const> XTermXTermVisitor::visitXTerm(Handle<XTerm const> T) {
  return _visitXTerm(T);
}

// A kind without a visit counts as a failure, not as unchanged. A concrete rewriter must therefore
// override the visits of the leaves it wants to keep, constants and variables included, and return
// the term from them.
Handle<XTerm const> XTermXTermVisitor::visitXTermDefault(Handle<XTerm const>) {
  return Handle<XTerm const>();
}

// Loaded array accesses come here as well unless a subclass overrides their own visit, because its
// default hands them on. An empty base or index fails the access whatever `strict` says.
Handle<XTerm const>
XTermXTermVisitor::visitXArrayAccess(Handle<XArrayAccess const> T) {
  Handle<XTerm const> Base = visitXTerm(T->getBase());
  if (!Base)
    return Base;
  Handle<XTerm const> Index = visitXTerm(T->getIndex());
  if (!Index)
    return Index;
  // Comparing with the old children is what keeps unchanged subterms shared: the visited handle
  // goes back up, so the parent's own comparison finds no change either.
  if (Base == T->getBase() && Index == T->getIndex())
    return T;
  return XArrayAccess::create(T->getType(), Base, Index);
}

Handle<XTerm const>
XTermXTermVisitor::visitXTupleAccess(Handle<XTupleAccess const> T) {
  Handle<XTerm const> Base = visitXTerm(T->getBase());
  if (!Base)
    return Base;
  if (Base == T->getBase())
    return T;
  // Only the base can change; the type and the field number are carried over from the old term.
  return XTupleAccess::create(T->getType(), Base, T->getFieldNumber());
}

namespace {

/// Sums, products, maxima and minima: a failed operand is dropped (or fails
/// the term), and what is left is rebuilt (the factory sorts, splices and
/// folds again).
template <typename ExprT>
Handle<XTerm const> rewriteOperandSet(XTermXTermVisitor &V,
                                      Handle<ExprT const> T, bool DropFailed) {
  // For a + b + c where b fails, dropping leaves Kept = {a, c} and builds a new sum from them. If
  // c fails too, a alone is returned without a sum around it, and if all three fail the result is
  // empty.
  std::vector<Handle<XTerm const>> Kept;
  bool Changed = false;
  for (Handle<XTerm const> const &Op : T->getOperands()) {
    Handle<XTerm const> New = V.visitXTerm(Op);
    if (!New) {
      if (!DropFailed)
        return New;
      // A dropped operand has to count as a change, or the test after the loop would return the
      // old term with that operand still in it.
      Changed = true;
      continue;
    }
    if (New != Op)
      Changed = true;
    Kept.push_back(New);
  }
  // Tested before the number of operands left, so an untouched term comes back as it is however
  // many operands it has.
  if (!Changed)
    return T;
  // Every operand kept: the term keeps its operator over all of them.
  if (!DropFailed)
    return ExprT::create(T->getType(), T->getOpCode(), Kept.begin(),
                         Kept.end());
  if (Kept.empty())
    return Handle<XTerm const>();
  if (Kept.size() == 1)
    return Kept.front();
  return ExprT::create(T->getType(), T->getOpCode(), Kept.begin(), Kept.end());
}

} // namespace

// Subclasses can call this with a DropFailed of their own choice; only the two visits below derive
// it from `strict`.
Handle<XTerm const> XTermXTermVisitor::rewriteOperands(Handle<XACExpr const> T,
                                                       bool DropFailed) {
  return rewriteOperandSet(*this, T, DropFailed);
}

Handle<XTerm const> XTermXTermVisitor::rewriteOperands(Handle<XACIExpr const> T,
                                                       bool DropFailed) {
  return rewriteOperandSet(*this, T, DropFailed);
}

Handle<XTerm const>
XTermXTermVisitor::visitXAssocExpr(Handle<XACExpr const> T) {
  return rewriteOperands(T, !strict);
}

Handle<XTerm const> XTermXTermVisitor::visitXACIExpr(Handle<XACIExpr const> T) {
  return rewriteOperands(T, !strict);
}

// Take x / y where x has no result. Strict mode fails at once and does not visit y; otherwise y is
// still rewritten and its result stands for the whole division, whatever the operator was.
Handle<XTerm const>
XTermXTermVisitor::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  if (strict) {
    Handle<XTerm const> Left = visitXTerm(T->getLeft());
    if (!Left)
      return Left;
    Handle<XTerm const> Right = visitXTerm(T->getRight());
    if (!Right)
      return Right;
    if (Left == T->getLeft() && Right == T->getRight())
      return T;
    // The strict rebuild keeps the rounding of the old term, while the other path below passes
    // NONE.
    return XBinaryOpExpr::create(T->getType(), T->getOpCode(), Left, Right,
                                 T->getRounding());
  }
  // Both sides are rewritten whatever the first gives: a failed side falls
  // back to the other one.
  Handle<XTerm const> Left = visitXTerm(T->getLeft());
  Handle<XTerm const> Right = visitXTerm(T->getRight());
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  // If both sides failed, Right is empty as well, so this return also reports the failure of the
  // whole expression.
  if (!Left)
    return Right;
  if (!Right)
    return Left;
  return XBinaryOpExpr::create(T->getType(), T->getOpCode(), Left, Right,
                               XBinaryOpExpr::NONE);
}

// A comparison has no fallback to one side, even when not strict: either side failing fails it.
Handle<XTerm const> XTermXTermVisitor::visitXCmpExpr(Handle<XCmpExpr const> T) {
  Handle<XTerm const> Left = visitXTerm(T->getLeft());
  if (!Left)
    return Left;
  Handle<XTerm const> Right = visitXTerm(T->getRight());
  if (!Right)
    return Right;
  if (Left == T->getLeft() && Right == T->getRight())
    return T;
  return XCmpExpr::create(T->getOpCode(), Left, Right);
}

Handle<XTerm const>
XTermXTermVisitor::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  // A getelementptr over null keeps its empty base; that is no failure.
  Handle<XTerm const> Base;
  if (T->getBase()) {
    Base = visitXTerm(T->getBase());
    if (!Base)
      return Base;
  }
  Handle<XTerm const> Offset = visitXTerm(T->getOffset());
  if (!Offset)
    return Offset;
  // Over null both bases are empty and compare equal, so only the offset and the indices can mark
  // a change.
  bool Changed = Base != T->getBase() || Offset != T->getOffset();
  std::list<Handle<XTerm const>> Indices;
  for (Handle<XTerm const> const &Index : T->getIndices()) {
    Handle<XTerm const> New = visitXTerm(Index);
    if (!New)
      return New;
    if (New != Index)
      Changed = true;
    Indices.push_back(New);
  }
  if (!Changed)
    return T;
  return XGetElementPtr::create(T->getType(), Base, Offset, Indices);
}

Handle<XTerm const>
XTermXTermVisitor::visitXCastExpr(Handle<XCastExpr const> T) {
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  if (!Operand)
    return Operand;
  if (Operand == T->getOperand())
    return T;
  // The cast's own type is passed on, so the target type stays while the operand below it changes.
  return XCastExpr::create(T->getType(), Operand);
}

// Condition and both branches are rewritten in this order and all three must succeed; a failed
// branch is not replaced by the other one.
Handle<XTerm const> XTermXTermVisitor::visitXITEExpr(Handle<XITEExpr const> T) {
  Handle<XTerm const> Cond = visitXTerm(T->getCondition());
  if (!Cond)
    return Cond;
  Handle<XTerm const> Then = visitXTerm(T->getThen());
  if (!Then)
    return Then;
  Handle<XTerm const> Else = visitXTerm(T->getElse());
  if (!Else)
    return Else;
  if (Cond == T->getCondition() && Then == T->getThen() && Else == T->getElse())
    return T;
  return XITEExpr::create(T->getType(), Cond, Then, Else);
}

Handle<XTerm const> XTermXTermVisitor::visitXNot(Handle<XNot const> T) {
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  if (!Operand)
    return Operand;
  if (Operand == T->getOperand())
    return T;
  return XNot::create(T->getType(), Operand);
}

Handle<XTerm const> XTermXTermVisitor::visitXNegate(Handle<XNegate const> T) {
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  if (!Operand)
    return Operand;
  if (Operand == T->getOperand())
    return T;
  return XNegate::create(T->getType(), Operand);
}

Handle<XTerm const>
XTermXTermVisitor::visitXInitialValue(Handle<XInitialValue const> T) {
  Handle<XTerm const> Operand = visitXTerm(T->getOperand());
  if (!Operand)
    return Operand;
  if (Operand == T->getOperand())
    return T;
  return XInitialValue::create(T->getType(), Operand);
}

// `State` matters only for a rebuild. If the function and all arguments come back unchanged, the
// old application is returned with the memory state it already had, even if that differs from
// `State`.
Handle<XTerm const>
XTermXTermVisitor::rewriteFunctionApp(Handle<XFunctionApp const> T,
                                      Handle<XMemoryState> State) {
  Handle<XTerm const> Function = visitXTerm(T->getFunction());
  if (!Function)
    return Function;
  bool Changed = Function != T->getFunction();
  std::vector<Handle<XTerm const>> Arguments;
  for (Handle<XTerm const> const &Arg : T->getArguments()) {
    Handle<XTerm const> New = visitXTerm(Arg);
    if (!New)
      return New;
    if (New != Arg)
      Changed = true;
    Arguments.push_back(New);
  }
  if (!Changed)
    return T;
  return XFunctionApp::create(Function, Arguments.begin(), Arguments.end(),
                              State);
}

Handle<XTerm const>
XTermXTermVisitor::visitXFunctionApp(Handle<XFunctionApp const> T) {
  // Passing the term's own state keeps a rebuilt application in the memory it was read in.
  return rewriteFunctionApp(T, T->getMemoryState());
}

Handle<XTerm const>
XTermXTermVisitor::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  Handle<XTerm const> Access = visitXTerm(T->getAccess());
  if (!Access)
    return Access;
  if (Access == T->getAccess())
    return T;
  // An index term needs an array access under it; anything else fails.
  if (!llvm::isa<XArrayAccess>(Access.get()))
    return Handle<XTerm const>();
  // The kind test above makes this downcast of the handle valid. An unchanged access returned
  // earlier and needs no test.
  return XArrayAccessIndex::create(Handle<XArrayAccess const>(Access));
}

Handle<XTerm const>
XTermXTermVisitor::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  Handle<XTerm const> Access = visitXTerm(T->getAccess());
  if (!Access)
    return Access;
  if (Access == T->getAccess())
    return T;
  // A basis term needs an array or tuple access under it.
  if (!llvm::isa<XDataStructureAccess>(Access.get()))
    return Handle<XTerm const>();
  return XDSAccessDS::create(Handle<XDataStructureAccess const>(Access));
}

//===----------------------------------------------------------------------===//
// Rewriter over a memory state
//===----------------------------------------------------------------------===//

Handle<XTerm const> XTermXTermVisitorWithMemoryState::reload(
    Handle<XTerm const> T, Handle<XTerm const> Address,
    Handle<XTerm const> LoadedValue, Handle<XMemoryState> TermState) {
  // Only the address is rewritten. The old loaded value is not visited but looked up anew through
  // `memoryState`, since a new address may denote another object.
  Handle<XTerm const> NewAddress = visitXTerm(Address);
  if (!NewAddress)
    return NewAddress;
  Handle<XMemoryObject const> Object = memoryState->dereference(NewAddress);
  // All three must match for the old term to stay. With the same address and object but another
  // memory state the load is still rebuilt, so that the result belongs to the visitor's state.
  if (NewAddress == Address && Object == LoadedValue &&
      memoryState == TermState)
    return T;
  // The class of the new load follows what the address denotes now.
  switch (Object->getSubClassId()) {
  // The kind of T plays no part: a loaded variable whose rewritten address denotes an array
  // element becomes an XArrayAccessLoaded. Plain and loaded objects share a case because either
  // way the result is a load, and it keeps the type of T.
  case XTerm::XVariableId:
  case XTerm::XVariableLoadedId:
    return XVariableLoaded::create(T->getType(), NewAddress, memoryState);
  case XTerm::XArrayAccessId:
  case XTerm::XArrayAccessLoadedId:
    return XArrayAccessLoaded::create(T->getType(), NewAddress, memoryState);
  case XTerm::XTupleAccessId:
  case XTerm::XTupleAccessLoadedId:
    return XTupleAccessLoaded::create(T->getType(), NewAddress, memoryState);
  default:
    llvm_unreachable("dereference gave no memory object");
  }
}

Handle<XTerm const> XTermXTermVisitorWithMemoryState::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return reload(T, T->getAddress(), T->getLoadedValue(), T->getMemoryState());
}

Handle<XTerm const> XTermXTermVisitorWithMemoryState::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  return reload(T, T->getAddress(), T->getLoadedValue(), T->getMemoryState());
}

Handle<XTerm const> XTermXTermVisitorWithMemoryState::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  return reload(T, T->getAddress(), T->getLoadedValue(), T->getMemoryState());
}

Handle<XTerm const> XTermXTermVisitorWithMemoryState::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  // Differs from the base version only in the state given to a rebuilt application: the visitor's
  // instead of the term's.
  return rewriteFunctionApp(T, memoryState);
}

} // namespace library
} // namespace mirzel
