//===- TB2TermTools.cpp - Term tests and rewriting ------------------------===//

#include "library/bounds/dataflow/TB2TermTools.h"

#include "common/MirzelConfig.h"
#include "library/analysis/ComputationEnvironment.h"
#include "library/program/XTermRewriters.h"
#include "library/solver/SMTContext.h"
#include "library/terms/UnsupportedComputationException.h"

#include "llvm/Support/Casting.h"
#include "llvm/Support/raw_ostream.h"

#include <algorithm>
#include <vector>

namespace mirzel {
namespace library {

// Inspects and rewrites symbolic terms for a bound analysis of loops. Visitors answer yes/no
// questions, collect variables or build a replaced term, and small free functions wrap them.
// TermInfo walks one term and records for its variables whether an upper bound, a lower bound or
// both are needed, flipping the direction under negation, subtraction and division.
// performTransition rewrites a term by the substitutions of a loop transition, and getSizeChange
// asks an SMT solver which way a term moves when it takes a new value. The walks keep their
// context in member flags and counters that are restored on the way out.
BoundModus oppositeModus(BoundModus Modus) {
  switch (Modus) {
  case modusUpper:
    return modusLower;
  case modusLower:
    return modusUpper;
  // modusUpperLower ends up here and is its own opposite: a variable needed in both directions
  // still is after a sign flip.
  default:
    return Modus;
  }
}

char const *getModusName(BoundModus Modus) {
  switch (Modus) {
  case modusUpper:
    return "upper";
  case modusLower:
    return "lower";
  case modusUpperLower:
    return "upper/lower";
  }
  // Reached only by a value outside the three cases above, since each of them returns.
  return "";
}

//===----------------------------------------------------------------------===//
// Checkers and walkers
//===----------------------------------------------------------------------===//

IsConstantOverTransition::~IsConstantOverTransition() = default;

bool IsConstantOverTransition::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

bool IsConstantOverTransition::visitXConstant(Handle<XConstant const>) {
  return true;
}

// A variable is constant if the update does not bind it or binds it to an equal term: x := x
// passes, x := x + 1 does not. Without a transition or an update nothing is rebound, so the answer
// is true.
bool IsConstantOverTransition::visitXVariable(Handle<XVariable const> T) {
  if (!transition || !transition->update)
    return true;
  Handle<XTerm const> Bound = transition->update->map(T);
  return !Bound || Bound->compare(T) == 0;
}

bool IsConstantOverTransition::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

VariableChecker::~VariableChecker() = default;

bool VariableChecker::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

bool VariableChecker::visitXConstant(Handle<XConstant const>) { return true; }

// True means the searched variable is absent, so one occurrence turns the answer to false. With no
// variable set, every variable passes.
bool VariableChecker::visitXVariable(Handle<XVariable const> T) {
  // compare() answers 0 for the same object and for equal terms of one kind.
  return !variable || T->compare(variable) != 0;
}

bool VariableChecker::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

VariableExtractor::~VariableExtractor() = default;

void VariableExtractor::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void VariableExtractor::visitXConstant(Handle<XConstant const>) {}

// Inserts into the set behind the variables pointer, which has to be set before the walk. Nothing
// here clears it, so several walks add up.
void VariableExtractor::visitXVariable(Handle<XVariable const> T) {
  variables->insert(T);
}

void VariableExtractor::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  visitXVariable(T);
}

NegationCounter::~NegationCounter() = default;

void NegationCounter::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

void NegationCounter::visitXConstant(Handle<XConstant const>) {}
void NegationCounter::visitXVariable(Handle<XVariable const>) {}
void NegationCounter::visitXVariableLoaded(Handle<XVariableLoaded const>) {}

// Counts this negation and then those below it, so -(-x) adds 2.
void NegationCounter::visitXNegate(Handle<XNegate const> T) {
  ++count;
  visitXTerm(T->getOperand());
}

// A difference counts as one negation, that of its right side: a - (b - c) adds 2. Operands of the
// other binary operators are not entered, so negations below a division add nothing.
void NegationCounter::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  if (T->getOpCode() != XBinaryOpExpr::DIFF)
    return;
  visitXTerm(T->getLeft());
  ++count;
  visitXTerm(T->getRight());
}

namespace {

// The set iterates in comparator order, which hasSameVariables() needs to compare two sets pair by
// pair.
typedef std::set<Handle<XVariable const>, XTerm::cmpXTerm> OrderedVariables;

// A null term yields an empty set, so the three predicates below accept null on either side.
OrderedVariables rejectedVariables(Handle<XTerm const> const &T,
                                   TermChecker &Checker) {
  if (!T)
    return OrderedVariables();
  SymbolicVariableExtractor Extractor(Checker);
  SymbolicVariableExtractor::VariableSet Found = Extractor.apply(T);
  return OrderedVariables(Found.begin(), Found.end());
}

} // namespace

// Compares variable sets, not structure: with {x} in A and {x, y} in B the answer is true, the
// other way round false. An A without such variables is a subterm of everything, as all_of holds
// on an empty range.
bool isSubTerm(Handle<XTerm const> A, Handle<XTerm const> B,
               TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  return std::all_of(
      InA.begin(), InA.end(),
      [&InB](Handle<XVariable const> const &V) { return InB.count(V) != 0; });
}

// Unlike isSubTerm(), an empty set on either side gives false, as any_of finds no witness.
bool hasVariableInCommon(Handle<XTerm const> A, Handle<XTerm const> B,
                         TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  return std::any_of(
      InA.begin(), InA.end(),
      [&InB](Handle<XVariable const> const &V) { return InB.count(V) != 0; });
}

bool hasSameVariables(Handle<XTerm const> A, Handle<XTerm const> B,
                      TermChecker &Checker) {
  OrderedVariables InA = rejectedVariables(A, Checker);
  OrderedVariables InB = rejectedVariables(B, Checker);
  // The sizes must be compared first: std::equal gets no end for InB and would run past it if InA
  // were larger.
  return InA.size() == InB.size() &&
         std::equal(InA.begin(), InA.end(), InB.begin(),
                    [](Handle<XVariable const> const &X,
                       Handle<XVariable const> const &Y) {
                      return X->compare(Y) == 0;
                    });
}

//===----------------------------------------------------------------------===//
// Rewriters
//===----------------------------------------------------------------------===//

UnmapShadowVariables::~UnmapShadowVariables() = default;

Handle<XTerm const>
UnmapShadowVariables::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// The integer shadow map is asked before the heap depth map, so a variable in both takes its
// integer origin. An entry with a null origin counts as missing. The found flags are only ever set
// here, so they sum up the whole walk.
Handle<XTerm const>
UnmapShadowVariables::visitXVariable(Handle<XVariable const> T) {
  if (shadowEnvironment) {
    auto Integer = shadowEnvironment->shadowedVariables.find(T);
    if (Integer != shadowEnvironment->shadowedVariables.end() &&
        Integer->second) {
      foundIntegerShadow = true;
      return Integer->second;
    }
    auto Depth = shadowEnvironment->heapDepthShadowOrigins.find(T);
    if (Depth != shadowEnvironment->heapDepthShadowOrigins.end() &&
        Depth->second) {
      foundHeapDepthShadow = true;
      return Depth->second;
    }
  }
  // Also reached when there is no shadowEnvironment, in which case each variable visited sets this
  // flag.
  foundOtherVariable = true;
  return T;
}

XVariableSubstitutor::~XVariableSubstitutor() = default;

Handle<XTerm const>
XVariableSubstitutor::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// The replacement is returned without being visited again, so the map x to y, y to x swaps the two
// instead of looping.
Handle<XTerm const>
XVariableSubstitutor::visitXVariable(Handle<XVariable const> T) {
  auto It = replacements.find(T);
  if (It == replacements.end())
    return T;
  return It->second;
}

AggressiveXTermSimplifier::~AggressiveXTermSimplifier() = default;

Handle<XTerm const>
AggressiveXTermSimplifier::visitXConstant(Handle<XConstant const> T) {
  return T;
}

Handle<XTerm const>
AggressiveXTermSimplifier::visitXVariable(Handle<XVariable const> T) {
  return T;
}

// Drops literal zeros from a maximum or minimum and rewrites the other operands: max(0, n) becomes
// n, which differs from the original where n is negative. simplify() therefore reaches this pass
// only with aggressiveTermSimplification set.
Handle<XTerm const>
AggressiveXTermSimplifier::visitXACIExpr(Handle<XACIExpr const> T) {
  // Zero decides a bitwise AND, so x & 0 must not turn into x. The early return also leaves the
  // operands of AND and OR unvisited.
  if (T->getOpCode() == XACIExpr::AND || T->getOpCode() == XACIExpr::OR)
    return T;
  std::vector<Handle<XTerm const>> Kept;
  bool Changed = false;
  for (Handle<XTerm const> const &Op : T->getOperands()) {
    if (dataflowmethod::isIntConstant(Op, 0)) {
      Changed = true;
      continue;
    }
    Handle<XTerm const> New = visitXTerm(Op);
    // An operand whose rewriting gives null is dropped in the same way as a zero.
    if (!New) {
      Changed = true;
      continue;
    }
    if (New != Op)
      Changed = true;
    Kept.push_back(New);
  }
  // One survivor stands for the whole expression, so max(0, n, 0) ends as plain n without a
  // wrapper.
  if (Kept.size() == 1)
    return Kept.front();
  // Only zeros: the maximum (or minimum) of zeros.
  if (Kept.empty())
    return XIntConstant::create(0);
  if (!Changed)
    return T;
  return XACIExpr::create(T->getType(), T->getOpCode(), Kept.begin(),
                          Kept.end());
}

// The operand replaces the cast, so the cast's target type and any narrowing it does are gone from
// the result.
Handle<XTerm const>
AggressiveXTermSimplifier::visitXCastExpr(Handle<XCastExpr const> T) {
  return visitXTerm(T->getOperand());
}

Handle<XTerm const> simplify(Handle<XTerm const> T,
                             Handle<XMemoryState> MemoryState,
                             XTypeManager &Types) {
  XTermSimplifier Simplifier(MemoryState, Types);
  Handle<XTerm const> Result = Simplifier.apply(T, 0);
  // The aggressive pass works on the output of the normal one and is skipped when that gave null.
  if (Result && getMirzelConfig()->aggressiveTermSimplification) {
    AggressiveXTermSimplifier Aggressive(MemoryState, Types);
    Result = Aggressive.visitXTerm(Result);
  }
  return Result;
}

// Without Swap the result is B - A, with Swap it is A - B. The type comes from B in both cases, so
// B must not be null. Nothing is simplified: equal terms still give a DIFF node.
Handle<XTerm const> getDiff(bool Swap, Handle<XTerm const> A,
                            Handle<XTerm const> B) {
  if (Swap)
    return XBinaryOpExpr::create(B->getType(), XBinaryOpExpr::DIFF, A, B,
                                 XBinaryOpExpr::NONE);
  return XBinaryOpExpr::create(B->getType(), XBinaryOpExpr::DIFF, B, A,
                               XBinaryOpExpr::NONE);
}

// Strips added and subtracted parts that are constants or that the Checker accepts. Null means
// nothing is left, and the recursive calls rely on that: n - 4 gives n, 4 - n gives -n, and 4
// alone gives null. Products, divisions and other terms come back whole.
Handle<XTerm const> eliminateConstantsFromAddSub(Handle<XTerm const> T,
                                                 TermChecker &Checker) {
  if (!T || llvm::isa<XConstant>(T.get()) || Checker.check(T))
    return Handle<XTerm const>();
  // Only tells whether something is left below the negation; the term itself is returned
  // unchanged, so -(n + 3) keeps its 3.
  if (auto *Negation = llvm::dyn_cast<XNegate>(T.get())) {
    if (!eliminateConstantsFromAddSub(Negation->getOperand(), Checker))
      return Handle<XTerm const>();
    return T;
  }
  if (auto *Binary = llvm::dyn_cast<XBinaryOpExpr>(T.get())) {
    if (Binary->getOpCode() != XBinaryOpExpr::DIFF)
      return T;
    Handle<XTerm const> Left =
        eliminateConstantsFromAddSub(Binary->getLeft(), Checker);
    Handle<XTerm const> Right =
        eliminateConstantsFromAddSub(Binary->getRight(), Checker);
    // Covers the case of both sides being null too, since Left is then the null to return.
    if (!Right)
      return Left;
    // Only the right side is left, and it was subtracted, so its sign must be kept by a negation.
    if (!Left)
      return XNegate::create(Right);
    return T;
  }
  if (auto *Sum = llvm::dyn_cast<XACExpr>(T.get())) {
    if (Sum->getOpCode() != XACExpr::SUM)
      return T;
    std::vector<Handle<XTerm const>> Kept;
    bool Changed = false;
    // A sum is rebuilt from the reduced operands: 3 + n + m becomes n + m, and 3 + n becomes n
    // itself.
    for (Handle<XTerm const> const &Op : Sum->getOperands()) {
      Handle<XTerm const> New = eliminateConstantsFromAddSub(Op, Checker);
      if (New != Op)
        Changed = true;
      if (New)
        Kept.push_back(New);
    }
    if (Kept.empty())
      return Handle<XTerm const>();
    if (Kept.size() == 1)
      return Kept.front();
    if (!Changed)
      return T;
    return XACExpr::create(T->getType(), XACExpr::SUM, Kept.begin(),
                           Kept.end());
  }
  return T;
}

namespace dataflowmethod {

//===----------------------------------------------------------------------===//
// TermInfo
//===----------------------------------------------------------------------===//

TermInfo::~TermInfo() = default;

// One object serves one term. A second call or a null term sets failed, even if the first call
// went well, so callers have to look at failed before using the sets.
void TermInfo::apply(Handle<XTerm const> T) {
  if (applied || !T) {
    failed = true;
    return;
  }
  applied = true;
  // When a visitor throws, the sets keep what was found so far, and walk() and walkIn() do not
  // restore modus and the depths. The applied flag keeps apply() from starting again on that
  // state.
  try {
    visitXTerm(T);
  } catch (UnsupportedComputationException &E) {
    if (getMirzelConfig()->warningLevel > 0)
      llvm::outs() << "TB2:  TermInfo: " << E.what() << "\n";
    failed = true;
  }
}

void TermInfo::visitXTerm(Handle<XTerm const> T) {
  XTermVoidVisitor::visitXTerm(T);
}

// Sets the direction for this subterm only; restoring it lets siblings start from their parent's
// direction.
void TermInfo::walk(Handle<XTerm const> T, BoundModus M) {
  BoundModus Saved = modus;
  modus = M;
  visitXTerm(T);
  modus = Saved;
}

// Depth is a counter because contexts nest: in a[b[i] + j], indexDepth is 2 at i and back to 1 at
// j, so j is still seen as part of an index.
void TermInfo::walkIn(int &Depth, Handle<XTerm const> T, BoundModus M) {
  ++Depth;
  walk(T, M);
  --Depth;
}

void TermInfo::visitXConstant(Handle<XConstant const>) {}
void TermInfo::visitXInitialValue(Handle<XInitialValue const>) {}

// Variables the checker accepts are left out of every set. The others get a direction in variables
// and join one set for each context they are in, so one occurrence can enter several sets.
void TermInfo::visitXVariable(Handle<XVariable const> T) {
  if (checker->check(T))
    return;
  hasVariable = true;
  BoundModus M = modus;
  // A pointer is recorded in both directions whatever the current one is.
  if (isPointerType(T->getType())) {
    pointerVariables.insert(T);
    M = modusUpperLower;
  }
  // Directions only widen: in n - n the first n is recorded as upper and the second asks for
  // lower, which makes it modusUpperLower. A later single direction cannot narrow it again.
  auto It = variables.find(T);
  if (It == variables.end())
    variables.emplace(T, M);
  else if (It->second != M)
    It->second = modusUpperLower;
  if (binaryOpDepth > 0)
    binaryOpVariables.insert(T);
  if (productDepth > 0)
    productVariables.insert(T);
  if (bitDepth > 0)
    bitVariables.insert(T);
  if (minMaxDepth > 0)
    minMaxVariables.insert(T);
  if (indexDepth > 0)
    indexVariables.insert(T);
  if (baseDepth > 0)
    baseVariables.insert(T);
  if (functionArgumentDepth > 0)
    functionArgumentVariables.insert(T);
}

void TermInfo::visitXVariableLoaded(Handle<XVariableLoaded const> T) {
  visitXVariable(T);
}

void TermInfo::visitXNegate(Handle<XNegate const> T) {
  walk(T->getOperand(), oppositeModus(modus));
}

// Starting from upper, n / (m - k) records n as upper, m as lower and k as upper again after two
// flips. All three enter binaryOpVariables because of the division; a plain difference does not
// count for that set.
void TermInfo::visitXBinaryOpExpr(Handle<XBinaryOpExpr const> T) {
  XBinaryOpExpr::OpCodes Op = T->getOpCode();
  bool Counted = Op != XBinaryOpExpr::DIFF;
  if (Counted)
    ++binaryOpDepth;
  walk(T->getLeft(), modus);
  // The result falls as the right operand of these operators grows, so bounding it from above
  // needs that operand's lower bound. This holds for division and shift with operands that are not
  // negative.
  bool Flips = Op == XBinaryOpExpr::DIV || Op == XBinaryOpExpr::DIFF ||
               Op == XBinaryOpExpr::SHR;
  walk(T->getRight(), Flips ? oppositeModus(modus) : modus);
  if (Counted)
    --binaryOpDepth;
}

// Sums and products pass the direction on unchanged; only a product also marks its variables as
// product variables.
void TermInfo::visitXAssocExpr(Handle<XACExpr const> T) {
  bool Product = T->getOpCode() == XACExpr::PROD;
  if (Product)
    ++productDepth;
  for (Handle<XTerm const> const &Op : T->getOperands())
    walk(Op, modus);
  if (Product)
    --productDepth;
}

void TermInfo::visitXACIExpr(Handle<XACIExpr const> T) {
  switch (T->getOpCode()) {
  case XACIExpr::AND:
  case XACIExpr::OR:
    // Bitwise operators are not monotone: raising x from 3 to 4 takes x & 3 from 3 to 0, and x | 4
    // from 7 to 4. So both directions are needed.
    for (Handle<XTerm const> const &Op : T->getOperands())
      walkIn(bitDepth, Op, modusUpperLower);
    return;
  case XACIExpr::MAX:
  case XACIExpr::MIN:
    // Maximum and minimum never fall when an operand grows, so the direction is kept.
    for (Handle<XTerm const> const &Op : T->getOperands())
      walkIn(minMaxDepth, Op, modus);
    return;
  }
}

// The condition is not walked, so a variable found only there is not recorded. Either branch can
// supply the value, so both get the current direction.
void TermInfo::visitXITEExpr(Handle<XITEExpr const> T) {
  walk(T->getThen(), modus);
  walk(T->getElse(), modus);
}

void TermInfo::visitXTupleAccess(Handle<XTupleAccess const> T) {
  walkIn(baseDepth, T->getBase(), modusUpperLower);
}

void TermInfo::visitXTupleAccessLoaded(Handle<XTupleAccessLoaded const> T) {
  visitXTupleAccess(T);
}

// Base and index are counted apart, so a variable in a[i] lands in baseVariables or indexVariables
// by its position. An access need not grow with its index, hence both directions.
void TermInfo::visitXArrayAccess(Handle<XArrayAccess const> T) {
  walkIn(baseDepth, T->getBase(), modusUpperLower);
  walkIn(indexDepth, T->getIndex(), modusUpperLower);
}

void TermInfo::visitXArrayAccessLoaded(Handle<XArrayAccessLoaded const> T) {
  visitXArrayAccess(T);
}

void TermInfo::visitXGetElementPtr(Handle<XGetElementPtr const> T) {
  if (T->getBase())
    walkIn(baseDepth, T->getBase(), modusUpperLower);
  walkIn(indexDepth, T->getOffset(), modusUpperLower);
  for (Handle<XTerm const> const &Index : T->getIndices())
    walkIn(indexDepth, Index, modusUpperLower);
}

void TermInfo::visitXFunctionApp(Handle<XFunctionApp const> T) {
  // A function term the checker rejects stops the analysis; apply() turns the exception into
  // failed.
  if (!checker->check(T->getFunction()))
    throw UnsupportedComputationException(
        "not implemented visitXFunctionApp (not fixed function)", T);
  ArtificialXTerms &Artificial = environment->artificialXTerms;
  std::vector<Handle<XTerm const>> const &Args = T->getArguments();
  if (Artificial.isArray(T)) {
    // The second argument is walked for a lower bound and the third for an upper one, whatever the
    // current direction, so the range can only be estimated outwards.
    walkIn(baseDepth, Args[0], modusUpperLower);
    walkIn(indexDepth, Args[1], modusLower);
    walkIn(indexDepth, Args[2], modusUpper);
  } else if (Artificial.isMinMax(T)) {
    // Only the first argument is walked, in a direction set by the name and not by modus. It does
    // not count as a min/max context, unlike the XACIExpr forms.
    bool IsMax = T->getFunction()->getName(false, false) == "Max";
    walk(Args[0], IsMax ? modusUpper : modusLower);
  } else if (Artificial.isDeref(T)) {
    walkIn(baseDepth, Args[0], modusUpperLower);
  } else if (Artificial.isSet(T)) {
    for (Handle<XTerm const> const &Arg : Args)
      walkIn(baseDepth, Arg, modus);
  } else {
    // Nothing is known about how the function depends on its arguments, so both directions are
    // recorded.
    for (Handle<XTerm const> const &Arg : Args)
      walkIn(functionArgumentDepth, Arg, modusUpperLower);
  }
}

// Like the other throwing visitors below, this ends the whole walk, and apply() reports it through
// failed.
void TermInfo::visitXCmpExpr(Handle<XCmpExpr const> T) {
  throw UnsupportedComputationException("not implemented visitXCmpExpr", T);
}

void TermInfo::visitXNot(Handle<XNot const> T) {
  throw UnsupportedComputationException("not implemented visitXNot", T);
}

void TermInfo::visitXArrayAccessIndex(Handle<XArrayAccessIndex const> T) {
  throw UnsupportedComputationException(
      "not implemented visitXArrayAccessIndex", T);
}

void TermInfo::visitXDSAccessDS(Handle<XDSAccessDS const> T) {
  throw UnsupportedComputationException("not implemented visitXDSAccessDS", T);
}

//===----------------------------------------------------------------------===//
// Fixedness while a loop runs
//===----------------------------------------------------------------------===//

IsVariableFixed::~IsVariableFixed() = default;

bool IsFixedIsVariableFixed::isFixed(Handle<XVariable const> V) {
  return checker->check(V);
}

bool DominationIsVariableFixed::isFixed(Handle<XVariable const> V) {
  auto Defined = program->variableLocations.find(V);
  if (Defined == program->variableLocations.end() || !Defined->second)
    return true;
  XControlLocation const *D = Defined->second;
  if (D == header)
    return false;
  auto Dominated = program->dominatedLocations.find(header);
  // A header without a dominance entry has nothing recorded below it, so a definition elsewhere
  // counts as fixed.
  if (Dominated == program->dominatedLocations.end())
    return true;
  return Dominated->second.count(D) == 0;
}

IsConstantOverTransitions::~IsConstantOverTransitions() = default;

bool IsConstantOverTransitions::visitXTerm(Handle<XTerm const> T) {
  return XTermBooleanVisitor::visitXTerm(T);
}

bool IsConstantOverTransitions::inside(bool &Flag, Handle<XTerm const> T) {
  bool Saved = Flag;
  Flag = true;
  bool Answer = visitXTerm(T);
  Flag = Saved;
  return Answer;
}

bool IsConstantOverTransitions::visitXConstant(Handle<XConstant const>) {
  return true;
}

// The flags set by inside() win over the strategy, so it is only asked about variables outside
// accesses, applications, divisions and right shifts.
bool IsConstantOverTransitions::visitXVariable(Handle<XVariable const> T) {
  if (insideAccess || insideDivision)
    return true;
  return strategy->isFixed(T);
}

bool IsConstantOverTransitions::visitXVariableLoaded(
    Handle<XVariableLoaded const> T) {
  return visitXVariable(T);
}

bool IsConstantOverTransitions::visitXArrayAccess(
    Handle<XArrayAccess const> T) {
  return inside(insideAccess, T->getBase()) &&
         inside(insideAccess, T->getIndex());
}

bool IsConstantOverTransitions::visitXArrayAccessLoaded(
    Handle<XArrayAccessLoaded const> T) {
  return visitXArrayAccess(T);
}

bool IsConstantOverTransitions::visitXTupleAccess(
    Handle<XTupleAccess const> T) {
  return inside(insideAccess, T->getBase());
}

bool IsConstantOverTransitions::visitXTupleAccessLoaded(
    Handle<XTupleAccessLoaded const> T) {
  return visitXTupleAccess(T);
}

bool IsConstantOverTransitions::visitXGetElementPtr(
    Handle<XGetElementPtr const> T) {
  if (T->getBase() && !inside(insideAccess, T->getBase()))
    return false;
  if (!inside(insideAccess, T->getOffset()))
    return false;
  for (Handle<XTerm const> const &Index : T->getIndices())
    if (!inside(insideAccess, Index))
      return false;
  return true;
}

bool IsConstantOverTransitions::visitXFunctionApp(
    Handle<XFunctionApp const> T) {
  if (!inside(insideAccess, T->getFunction()))
    return false;
  for (Handle<XTerm const> const &Arg : T->getArguments())
    if (!inside(insideAccess, Arg))
      return false;
  return true;
}

bool IsConstantOverTransitions::visitXBinaryOpExpr(
    Handle<XBinaryOpExpr const> T) {
  if (T->getOpCode() == XBinaryOpExpr::DIV ||
      T->getOpCode() == XBinaryOpExpr::SHR)
    return inside(insideDivision, T->getLeft()) &&
           inside(insideDivision, T->getRight());
  return XTermBooleanVisitor::visitXBinaryOpExpr(T);
}

//===----------------------------------------------------------------------===//
// One transition of the loop nest
//===----------------------------------------------------------------------===//

TB2XTermInstantiator::~TB2XTermInstantiator() = default;

Handle<XTerm const> TB2XTermInstantiator::visitXTerm(Handle<XTerm const> T) {
  return XTermXTermVisitorWithMemoryState::visitXTerm(T);
}

Handle<XTerm const>
TB2XTermInstantiator::visitXConstant(Handle<XConstant const> T) {
  return T;
}

// Bindings act all at once: with i bound to i + 1 the result is i + 1, and the new i is not
// replaced again.
Handle<XTerm const>
TB2XTermInstantiator::visitXVariable(Handle<XVariable const> T) {
  auto It = bindings.find(T);
  if (It == bindings.end())
    return T;
  return It->second;
}

// In an array term only the first argument is rewritten; the other two stay as they are even if
// their variables are bound. With a bound to b and n to n + 1, an array term over (a, 0, n)
// becomes one over (b, 0, n).
Handle<XTerm const>
TB2XTermInstantiator::visitXFunctionApp(Handle<XFunctionApp const> T) {
  if (!environment->artificialXTerms.isArray(T))
    return XTermXTermVisitorWithMemoryState::visitXFunctionApp(T);
  std::vector<Handle<XTerm const>> const &Args = T->getArguments();
  Handle<XTerm const> Array = visitXTerm(Args[0]);
  if (!Array)
    return Array;
  if (Array == Args[0])
    return T;
  std::vector<Handle<XTerm const>> NewArgs{Array, Args[1], Args[2]};
  return XFunctionApp::create(T->getFunction(), NewArgs.begin(), NewArgs.end(),
                              T->getMemoryState());
}

namespace {

void addBindings(Handle<XSubstitution> const &Into,
                 Handle<XSubstitution const> const &From) {
  if (!From)
    return;
  for (auto const &Binding : *From)
    Into->insert(Binding.first, Binding.second);
}

/// Whether K is Location or dominates it in K's program.
bool isOrDominates(XControlLocation const *K,
                   XControlLocation const *Location) {
  if (K == Location)
    return true;
  XProgram const *Program = K->getProgram();
  if (!Program)
    return false;
  auto Dominated = Program->dominatedLocations.find(K);
  return Dominated != Program->dominatedLocations.end() &&
         Dominated->second.count(Location) != 0;
}

} // namespace

// Picks the substitution first, then applies it. Without a Location, or with nothing recorded
// there, it is the transition's full update; otherwise it is a union of recorded parts chosen by
// Location. A null term is returned as is.
Handle<XTerm const>
performTransition(Handle<XTerm const> T,
                  Handle<TransitionSystem::Transition const> Transition,
                  ComputationEnvironment &Environment,
                  XControlLocation const *Location) {
  if (!T)
    return T;
  auto const &Recorded = Transition->substitutions;
  Handle<XSubstitution const> S;
  if (!Location || Recorded.find(Location) == Recorded.end()) {
    S = Transition->update;
  } else if (!Transition->locations) {
    // With no location sequence, dominance stands in for order: the parts recorded at Location and
    // at locations dominating it are joined.
    Handle<XSubstitution> Union = XSubstitution::create();
    for (auto const &Entry : Recorded)
      if (isOrDominates(Entry.first, Location))
        addBindings(Union, Entry.second);
    S = Union;
  } else {
    Handle<XSubstitution> Union = XSubstitution::create();
    auto const &Sequence = *Transition->locations;
    // Takes the parts from the first occurrence of Location to the end: for L1, L2, L3 and
    // Location L2, those of L2 and L3. If Location is not in the sequence, the union stays empty
    // and T comes back unchanged.
    for (auto It = std::find(Sequence.begin(), Sequence.end(), Location);
         It != Sequence.end(); ++It) {
      auto Found = Recorded.find(*It);
      if (Found != Recorded.end())
        addBindings(Union, Found->second);
    }
    S = Union;
  }
  if (!S || S->empty())
    return T;
  TB2XTermInstantiator Instantiator(Environment.initialMemoryState,
                                    &Environment);
  Instantiator.bindings.insert(S->begin(), S->end());
  return Instantiator.visitXTerm(T);
}

// Returns 0 if only the test for a larger value succeeds, 1 if only the one for a smaller value
// does, 2 if both do or the inputs do not allow a decision, and 3 if neither does. A single
// direction runs only its own test, so modusUpper gives 0 or 3. Equal terms give 3 even without a
// Context.
int getSizeChange(BoundModus Modus, Handle<XTerm const> Term,
                  Handle<XTerm const> NewValue, Handle<SMTContext> Context) {
  if (Term == NewValue || (Term && NewValue && Term->compare(NewValue) == 0))
    return 3;
  // Without conditions or without a new value the direction stays
  // undecided.
  if (!Context || !Term || !NewValue)
    return 2;
  bool Up = false;
  if (Modus == modusUpper || Modus == modusUpperLower) {
    Context->_prepareContext();
    // The comparison lives in its own solver scope and is popped before any return, so it does not
    // affect later queries on the same Context.
    Context->solver->push();
    Context->solver->assertToContext(XCmpExpr::createGT(NewValue, Term));
    Up = Context->solver->check() == 0;
    Context->solver->pop(1);
    if (Modus == modusUpper)
      return Up ? 0 : 3;
  }
  if (Modus == modusLower || Modus == modusUpperLower) {
    bool Down = Context->satisfies(XCmpExpr::createLT(NewValue, Term));
    if (Modus == modusUpperLower && Up)
      return Down ? 2 : 0;
    return Down ? 1 : 3;
  }
  return 3;
}

long intValue(XIntConstant const *C) { return C->getValue(); }

// Accepts a null term and answers false. Only a literal matches: the term 1 - 1 is not evaluated
// and does not count as 0.
bool isIntConstant(Handle<XTerm const> const &T, long Value) {
  auto *C = llvm::dyn_cast_or_null<XIntConstant>(T.get());
  return C && intValue(C) == Value;
}

bool isIntegerType(XType const *Type) {
  return Type && (Type->getSubClassId() == XType::IntegerTypeId ||
                  Type->getSubClassId() == XType::UnsignedIntegerTypeId);
}

bool isPointerType(XType const *Type) {
  return Type && Type->getSubClassId() == XType::PointerTypeId;
}

} // namespace dataflowmethod

} // namespace library
} // namespace mirzel
