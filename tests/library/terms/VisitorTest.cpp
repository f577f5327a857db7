//===- VisitorTest.cpp - Visitor templates and visitor bases --------------===//

#include "library/terms/XMemory.h"
#include "library/terms/XTermVisitor.h"
#include "library/terms/XTermVisitorBases.h"
#include "library/terms/XTypeVisitor.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace mirzel::library;
using mirzel::test::captureOutput;

namespace {

// An empty Term has two uses in the tables: as the base of a getelementptr it means null, and as
// an expected or returned result it means that a rewrite failed. Handles made with Term() must not
// be dereferenced before a null check.
typedef Handle<XTerm const> Term;

/// One term of every kind over a small memory, kept alive for the test.
struct World : mirzel::test::TermBuilder {
  // Members are initialised in the order of declaration, and the lines below lean on that: S0
  // needs MM, Ptr needs Int and MM, and p to pa need Ptr. Types comes from the base class, so it
  // is ready before any of them. Moving a line up past what it uses would read a member that is
  // not yet built.
  Handle<XMemoryManager> MM = XMemoryManager::create();
  // The root state. The tests derive younger states from it with XMemoryState::create(S0, object,
  // value) and leave S0 as the constructor fills it.
  Handle<XMemoryState> S0 = XMemoryState::create(MM);

  XType const *Int = Types.getIntegerType();
  XType const *Bool = Types.getBooleanType();
  XType const *Ptr = Types.getPointerType(Int, MM);
  // Stays null until the constructor body runs, because the argument list has to be built first.
  // The function symbol f is set there too, since it takes Fn2 as its type.
  XType const *Fn2 = nullptr;

  Term x = var("x"), y = var("y"), z = var("z"), w = var("w");
  Term a = var("a"), b = var("b"), i = var("i"), j = var("j");
  // Boolean, unlike the integer variables above, so that it can serve as the condition of an
  // if-then-else and as the operand of a not.
  Term c = XVariable::create(Bool, true, "c");
  Term s = var("s"), s2 = var("s2");
  Term f;
  // p and q are plain pointers (their objects are Deref(p)[0]); pv, pt and
  // pa are recorded to a variable, a tuple access and an array access.
  Term p = XVariable::create(Ptr, true, "p");
  // Has the type of p but is another variable, so a rewrite from p to q changes the address and
  // leaves the type alone.
  Term q = XVariable::create(Ptr, true, "q");
  Term pv = XVariable::create(Ptr, true, "pv");
  Term pt = XVariable::create(Ptr, true, "pt");
  Term pa = XVariable::create(Ptr, true, "pa");
  // The object that pv points to. Storing to v in a younger state changes what a load through pv
  // yields there, while in S0 that load yields v itself.
  Term v = var("v");
  Term sField0;

  // Fills in what a member initialiser cannot: the function type, the symbol f that depends on it,
  // and the three records in S0. After this pv leads to v, pt to s.0 and pa to a[i]; p and q get
  // no record, so loads through them fall back to Deref(p)[0] and Deref(q)[0].
  World() {
    std::vector<XType const *> Args{Int, Int};
    Fn2 = Types.getFunctionType(Args.begin(), Args.end(), Int, false);
    f = XVariable::create(Fn2, true, "f");
    S0->insert(pv, Handle<XMemoryObject const>(v));
    // Kept in a member and not made in place, because a later test checks by address that a load
    // through pt yields this very object.
    sField0 = XTupleAccess::create(Int, s, 0);
    S0->insert(pt, Handle<XMemoryObject const>(sField0));
    S0->insert(pa, Handle<XMemoryObject const>(arr(a, i)));
  }

  // Builds a term on each call. The rewriter's Fail and Map go by address, so a test that wants to
  // replace an access has to keep one result in a variable, as Ai does, and not call arr twice.
  Term arr(Term Base, Term Index) {
    return XArrayAccess::create(Int, Base, Index);
  }
  // State may be left empty. The tests compare calls bound to a state with calls made without one
  // and expect 0, so the state takes no part in the comparison and has to be checked through
  // getMemoryState.
  Term app(Term A, Term B, Handle<XMemoryState> State = {}) {
    std::vector<Term> Arguments{A, B};
    return XFunctionApp::create(f, Arguments.begin(), Arguments.end(), State);
  }
  // Base may be an empty Term, which gives an offset over null; the visitors then have to skip it.
  // Indices may be empty as well.
  Term gep(Term Base, Term Offset, std::list<Term> Indices) {
    return XGetElementPtr::create(Ptr, Base, Offset, Indices);
  }
  // Narrows the handle for the constructors that want an array access. A must really be one, such
  // as a result of arr.
  Handle<XArrayAccess const> access(Term A) {
    return Handle<XArrayAccess const>(A);
  }
};

//===----------------------------------------------------------------------===//
// Dispatch and the climbing defaults
//===----------------------------------------------------------------------===//

/// Logs every visit a term passes through on its way up to the default, and
/// whether the default still received the very object that was dispatched.
class ChainVisitor : public XTermVisitor<std::string> {
public:
  // Compared by address only and never dereferenced here. It must be set before the visit,
  // otherwise the default reports another object.
  XTerm const *Dispatched = nullptr;
  std::string Log;

  // Ends the climb. The overrides below add their name before they go on, so Log already holds the
  // path from the most derived class upwards, and the returned text is the whole chain, for
  // example "VariableLoaded Variable MemoryObject Default".
  std::string visitXTermDefault(Term T) override {
    return Log + (T.get() == Dispatched ? "Default" : "Default(other object)");
  }
// The call to the base is qualified, which turns off virtual dispatch for that one step; a plain
// Visit(T) would call this override again without end. The base version then climbs to the visit
// of the parent class, which is virtual again and logs in its turn. Visit and Class are separate
// arguments because the names do not always match, as with visitXAssocExpr and XACExpr.
#define LOG_AND_CLIMB(Visit, Class, Name)                                      \
  std::string Visit(Handle<Class const> T) override {                          \
    Log += Name " ";                                                           \
    return XTermVisitor<std::string>::Visit(T);                                \
  }
  LOG_AND_CLIMB(visitXConstant, XConstant, "Constant")
  LOG_AND_CLIMB(visitXIntConstant, XIntConstant, "IntConstant")
  LOG_AND_CLIMB(visitXRealConstant, XRealConstant, "RealConstant")
  LOG_AND_CLIMB(visitXBoolConstant, XBoolConstant, "BoolConstant")
  LOG_AND_CLIMB(visitXMemoryObject, XMemoryObject, "MemoryObject")
  LOG_AND_CLIMB(visitXVariable, XVariable, "Variable")
  LOG_AND_CLIMB(visitXVariableLoaded, XVariableLoaded, "VariableLoaded")
  LOG_AND_CLIMB(visitXDataStructureAccess, XDataStructureAccess, "DSAccess")
  LOG_AND_CLIMB(visitXArrayAccess, XArrayAccess, "ArrayAccess")
  LOG_AND_CLIMB(visitXArrayAccessLoaded, XArrayAccessLoaded,
                "ArrayAccessLoaded")
  LOG_AND_CLIMB(visitXTupleAccess, XTupleAccess, "TupleAccess")
  LOG_AND_CLIMB(visitXTupleAccessLoaded, XTupleAccessLoaded,
                "TupleAccessLoaded")
  LOG_AND_CLIMB(visitXExpression, XExpression, "Expression")
  LOG_AND_CLIMB(visitXAssocExpr, XACExpr, "AssocExpr")
  LOG_AND_CLIMB(visitXACIExpr, XACIExpr, "ACIExpr")
  LOG_AND_CLIMB(visitXBinaryOpExpr, XBinaryOpExpr, "BinaryOpExpr")
  LOG_AND_CLIMB(visitXCmpExpr, XCmpExpr, "CmpExpr")
  LOG_AND_CLIMB(visitXGetElementPtr, XGetElementPtr, "GetElementPtr")
  LOG_AND_CLIMB(visitXCastExpr, XCastExpr, "CastExpr")
  LOG_AND_CLIMB(visitXITEExpr, XITEExpr, "ITEExpr")
  LOG_AND_CLIMB(visitXNot, XNot, "Not")
  LOG_AND_CLIMB(visitXFunctionApp, XFunctionApp, "FunctionApp")
  LOG_AND_CLIMB(visitXArrayAccessIndex, XArrayAccessIndex, "ArrayAccessIndex")
  LOG_AND_CLIMB(visitXDSAccessDS, XDSAccessDS, "DSAccessDS")
  LOG_AND_CLIMB(visitXInitialValue, XInitialValue, "InitialValue")
  LOG_AND_CLIMB(visitXNegate, XNegate, "Negate")
#undef LOG_AND_CLIMB
};

// Each row names the kind it expects and the exact chain of visits. A loaded kind climbs through
// its unloaded class first, so a visitor that handles XVariable gets XVariableLoaded too unless it
// overrides that one.
TEST(TermVisitorTest, EveryKindIsDispatchedAndClimbsItsClassTree) {
  World W;
  struct Row {
    Term T;
    XTerm::SubClassId Kind;
    char const *Chain;
  } Rows[] = {
      {W.x, XTerm::XVariableId, "Variable MemoryObject Default"},
      {XVariableLoaded::create(W.Int, W.pv, W.S0), XTerm::XVariableLoadedId,
       "VariableLoaded Variable MemoryObject Default"},
      {W.arr(W.a, W.i), XTerm::XArrayAccessId,
       "ArrayAccess DSAccess MemoryObject Default"},
      {XArrayAccessLoaded::create(W.Int, W.p, W.S0),
       XTerm::XArrayAccessLoadedId,
       "ArrayAccessLoaded ArrayAccess DSAccess MemoryObject Default"},
      {XTupleAccess::create(W.Int, W.s, 1), XTerm::XTupleAccessId,
       "TupleAccess DSAccess MemoryObject Default"},
      {XTupleAccessLoaded::create(W.Int, W.pt, W.S0),
       XTerm::XTupleAccessLoadedId,
       "TupleAccessLoaded TupleAccess DSAccess MemoryObject Default"},
      {W.num(3), XTerm::XIntConstantId, "IntConstant Constant Default"},
      {XBoolConstant::create(true), XTerm::XBoolConstantId,
       "BoolConstant Constant Default"},
      {XRealConstant::create(1.5), XTerm::XRealConstantId,
       "RealConstant Constant Default"},
      {W.sum(W.x, W.y), XTerm::XACExprId, "AssocExpr Expression Default"},
      {XACIExpr::createMax(W.Int, W.x, W.y), XTerm::XACIExprId,
       "ACIExpr Expression Default"},
      {XBinaryOpExpr::createDiff(W.Int, W.x, W.y), XTerm::XBinaryOpExprId,
       "BinaryOpExpr Expression Default"},
      {XCmpExpr::createLT(W.x, W.y), XTerm::XCmpExprId,
       "CmpExpr Expression Default"},
      {XCastExpr::create(W.Types.getRealType(), W.x), XTerm::XCastExprId,
       "CastExpr Expression Default"},
      {XITEExpr::create(W.Int, W.c, W.x, W.y), XTerm::XITEExprId,
       "ITEExpr Expression Default"},
      {XNot::create(W.Bool, W.c), XTerm::XNotId, "Not Expression Default"},
      {W.gep(W.p, W.x, {W.y}), XTerm::XGetElementPtrId,
       "GetElementPtr Expression Default"},
      {W.app(W.a, W.b), XTerm::XFunctionAppId,
       "FunctionApp Expression Default"},
      {XArrayAccessIndex::create(W.access(W.arr(W.a, W.i))),
       XTerm::XArrayAccessIndexId, "ArrayAccessIndex Expression Default"},
      {XDSAccessDS::create(W.access(W.arr(W.a, W.i))), XTerm::XDSAccessDSId,
       "DSAccessDS Expression Default"},
      {XInitialValue::create(W.x), XTerm::XInitialValueId,
       "InitialValue Expression Default"},
      {XNegate::create(W.x), XTerm::XNegateId, "Negate Expression Default"},
  };
  std::set<unsigned> KindsSeen;
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Chain);
    // Checked before dispatch, so that a factory that returns another kind is reported as such and
    // not as a wrong chain. ASSERT leaves the whole test, so the rows after it are not run.
    ASSERT_EQ(R.Kind, R.T->getSubClassId());
    KindsSeen.insert(R.Kind);
    ChainVisitor V;
    V.Dispatched = R.T.get();
    // Visits take their handles by value, so the count rises during the climb. It must be back to
    // the old number afterwards; a higher one would mean a leaked reference, a lower one a release
    // too many.
    int32_t CountBefore = R.T.useCount();
    EXPECT_EQ(R.Chain, V._visitXTerm(R.T));
    EXPECT_EQ(CountBefore, R.T.useCount());
  }
  // Ties the table to the enumeration: the set drops duplicates, so the sizes agree only if there
  // is a row for as many different kinds as the enumeration counts. Whoever adds a kind has to add
  // a row.
  EXPECT_EQ(XTerm::NumSubClassIds, KindsSeen.size());
}

/// Overrides a few visits only; everything else must arrive in them.
class PartialVisitor : public XTermVisitor<std::string> {
public:
  // The first word of each answer tells which visit caught the term and the second the term's own
  // kind. That is how the test can tell a loaded variable caught by the variable visit from a
  // plain one.
  std::string visitXTermDefault(Term T) override {
    return "default " + T->getSubClassStringID();
  }
  std::string visitXVariable(Handle<XVariable const> T) override {
    return "variable " + T->getSubClassStringID();
  }
  std::string visitXArrayAccess(Handle<XArrayAccess const> T) override {
    return "array " + T->getSubClassStringID();
  }
  std::string visitXConstant(Handle<XConstant const> T) override {
    return "constant " + T->getSubClassStringID();
  }
};

TEST(TermVisitorTest, LoadedKindsReachTheVisitOfTheirUnloadedClass) {
  World W;
  PartialVisitor V;
  EXPECT_EQ("variable VariableLoaded",
            V._visitXTerm(XVariableLoaded::create(W.Int, W.pv, W.S0)));
  EXPECT_EQ("array ArrayAccessLoaded",
            V._visitXTerm(XArrayAccessLoaded::create(W.Int, W.p, W.S0)));
  // Tuple accesses have no override of their own: they climb past arrays.
  EXPECT_EQ("default TupleAccessLoaded",
            V._visitXTerm(XTupleAccessLoaded::create(W.Int, W.pt, W.S0)));
  EXPECT_EQ("constant BoolConst", V._visitXTerm(XBoolConstant::create(false)));
  EXPECT_EQ("constant RealConst", V._visitXTerm(XRealConstant::create(2.0)));
  EXPECT_EQ("default AssocExpr", V._visitXTerm(W.sum(W.x, W.y)));
}

//===----------------------------------------------------------------------===//
// Type visitor
//===----------------------------------------------------------------------===//

class TypeChainVisitor : public XTypeVisitor<void *> {
public:
  // Here the chain has to be kept in a member, since the visitor's result type is a pointer and
  // cannot carry the text.
  std::string Log;
  XType const *Dispatched = nullptr;

  // Hands back the visited type itself, so the caller can check that the result passes down
  // unchanged through each level of the climb. The const_cast is needed because void * cannot hold
  // a pointer to const; nothing writes through it.
  void *visitXTypeDefault(XType const *T) override {
    Log += T == Dispatched ? "Default" : "Default(other object)";
    return const_cast<XType *>(T);
  }
// Works like the macro of the same name above, with the qualified base call preventing endless
// recursion, but it passes raw type pointers and returns the pointer that the default yields.
#define LOG_AND_CLIMB(Visit, Class, Name)                                      \
  void *Visit(Class const *T) override {                                       \
    Log += Name " ";                                                           \
    return XTypeVisitor<void *>::Visit(T);                                     \
  }
  LOG_AND_CLIMB(visitXVoidType, XVoidType, "Void")
  LOG_AND_CLIMB(visitXFunctionType, XFunctionType, "Function")
  LOG_AND_CLIMB(visitXScalarType, XScalarType, "Scalar")
  LOG_AND_CLIMB(visitXAggregateType, XAggregateType, "Aggregate")
  LOG_AND_CLIMB(visitXIntegerType, XIntegerType, "Integer")
  LOG_AND_CLIMB(visitXUnsignedIntegerType, XUnsignedIntegerType, "Unsigned")
  LOG_AND_CLIMB(visitXRealType, XRealType, "Real")
  LOG_AND_CLIMB(visitXBooleanType, XBooleanType, "Boolean")
  LOG_AND_CLIMB(visitXOpaqueType, XOpaqueType, "Opaque")
  LOG_AND_CLIMB(visitXPointerType, XPointerType, "Pointer")
  LOG_AND_CLIMB(visitXArrayType, XArrayType, "Array")
  LOG_AND_CLIMB(visitXTupleType, XTupleType, "Tuple")
#undef LOG_AND_CLIMB
};

TEST(TypeVisitorTest, EveryKindIsDispatchedAndClimbsItsClassTree) {
  World W;
  // A tuple type has to be opened, filled and closed in this order. The type to use is the one
  // endGetTupleType returns and not Open, because closing a tuple whose equal exists already
  // yields the earlier object.
  XTupleType *Open = W.Types.beginGetTupleType();
  W.Types.addSubType(Open, W.Int);
  XType const *Tuple = W.Types.endGetTupleType();
  struct Row {
    XType const *T;
    char const *Chain;
  } Rows[] = {
      {W.Int, "Integer Scalar Default"},
      {W.Types.getUnsignedIntegerType(), "Unsigned Integer Scalar Default"},
      {W.Types.getRealType(), "Real Scalar Default"},
      {W.Bool, "Boolean Scalar Default"},
      {W.Types.getOpaqueType(), "Opaque Scalar Default"},
      {W.Ptr, "Pointer Scalar Default"},
      {W.Types.getVoidType(), "Void Default"},
      {Tuple, "Tuple Aggregate Default"},
      {W.Types.getArrayType(W.Int), "Array Aggregate Default"},
      {W.Fn2, "Function Default"},
  };
  // The visitor is made anew for each row, because Log is appended to and never cleared. The
  // unsigned row is the longest: it passes Integer before Scalar.
  for (Row const &R : Rows) {
    TypeChainVisitor V;
    V.Dispatched = R.T;
    EXPECT_EQ(R.T, V.visitXType(R.T));
    EXPECT_EQ(R.Chain, V.Log);
  }
}

//===----------------------------------------------------------------------===//
// Checker and walker
//===----------------------------------------------------------------------===//

/// Answers false for the variables in Bad; constants are left to the base.
class VariableChecker : public XTermBooleanVisitor {
public:
  // Goes by address, so a variable is bad only if it is the same object as one in the set,
  // whatever its name.
  std::set<XTerm const *> Bad;
  // The names in the order of the questions. The name is added before the answer is given, so
  // after a false answer the last entry is the variable that caused it.
  std::vector<std::string> Asked;
  bool visitXVariable(Handle<XVariable const> T) override {
    Asked.push_back(T->getVarName());
    return !Bad.count(T.get());
  }
};

// Asked shows both the order of the children and where the visit stopped. In f(a, b) with a bad,
// the symbol f is asked first and answers true, a answers false, and b is never reached, which
// leaves {"f", "a"}.
TEST(CheckerTest, AnswersTheConjunctionAndStopsAtTheFirstFalse) {
  World W;
  // The term stands for the index alone, but its child is the whole access a[i]. The checker
  // therefore asks a before i, and a bad a would fail it as well.
  Term Index = XArrayAccessIndex::create(W.access(W.arr(W.a, W.i)));
  struct Row {
    char const *Name;
    Term T;
    std::vector<Term> Bad;
    bool Answer;
    std::vector<std::string> Asked;
    // What the base prints for a kind without an override. It is also evidence of the stop: x + 5
    // prints the line for the constant when x is good and nothing when x is bad. The printed
    // constant still counts as true.
    char const *Output;
  } Rows[] = {
      {"constant", W.num(5), {}, true, {}, "undefined: IntConst\n"},
      {"x + 5, x false", W.sum(W.x, W.num(5)), {W.x}, false, {"x"}, ""},
      {"x + 5", W.sum(W.x, W.num(5)), {}, true, {"x"}, "undefined: IntConst\n"},
      {"f(a, b), a false", W.app(W.a, W.b), {W.a}, false, {"f", "a"}, ""},
      {"f(a, b), f false", W.app(W.a, W.b), {W.f}, false, {"f"}, ""},
      {"f(a, b)", W.app(W.a, W.b), {}, true, {"f", "a", "b"}, ""},
      {"max(x, y, z), y false",
       XACIExpr::createMax(W.Int, XACIExpr::createMax(W.Int, W.x, W.y), W.z),
       {W.y},
       false,
       {"x", "y"},
       ""},
      {"if c x y, x false",
       XITEExpr::create(W.Int, W.c, W.x, W.y),
       {W.x},
       false,
       {"c", "x"},
       ""},
      {"x / y",
       XBinaryOpExpr::createDiff(W.Int, W.x, W.y),
       {W.y},
       false,
       {"x", "y"},
       ""},
      {"loaded variable: address, then the loaded value",
       XVariableLoaded::create(W.Int, W.pv, W.S0),
       {},
       true,
       {"pv", "v"},
       ""},
      {"getelementptr over null",
       W.gep(Term(), W.x, {W.y}),
       {},
       true,
       {"x", "y"},
       ""},
      {"index of a[i]", Index, {W.i}, false, {"a", "i"}, ""},
      {"initial value", XInitialValue::create(W.x), {W.x}, false, {"x"}, ""},
      {"cast, not, negation",
       XNot::create(W.Bool, XCastExpr::create(W.Bool, XNegate::create(W.x))),
       {},
       true,
       {"x"},
       ""},
  };
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Name);
    VariableChecker V;
    for (Term const &T : R.Bad)
      V.Bad.insert(T.get());
    bool Answer = false;
    // The printed text is the result of captureOutput, so the checker's answer has to leave the
    // lambda through the captured reference.
    std::string Out = captureOutput([&] { Answer = V.visitXTerm(R.T); });
    EXPECT_EQ(R.Answer, Answer);
    EXPECT_EQ(R.Asked, V.Asked);
    EXPECT_EQ(R.Output, Out);
  }
}

/// Collects the names of the variables it meets.
class VariableWalker : public XTermVoidVisitor {
public:
  std::vector<std::string> Seen;
  // Nothing is returned, so unlike the checker a walk cannot be cut short from here.
  void visitXVariable(Handle<XVariable const> T) override {
    Seen.push_back(T->getVarName());
  }
};

// Walks differ from checks in one row: the checker goes into an initial value and asks x, while
// the walker reports the kind and leaves x out. Deref turns up in Seen because the function symbol
// of an application is itself a variable and is visited before the arguments.
TEST(WalkerTest, VisitsEveryChildAndReportsUnhandledKinds) {
  World W;
  struct Row {
    char const *Name;
    Term T;
    std::vector<std::string> Seen;
    char const *Output;
  } Rows[] = {
      {"x + y + 3",
       W.sum(W.sum(W.x, W.y), W.num(3)),
       {"x", "y"},
       "undefined: IntConst\n"},
      {"initial values are not entered",
       XInitialValue::create(W.x),
       {},
       "undefined: InitialValue\n"},
      {"loaded Deref(p)[0]: p, then Deref and p and the index 0",
       XArrayAccessLoaded::create(W.Int, W.p, W.S0),
       {"p", "Deref", "p"},
       "undefined: IntConst\n"},
      {"tuple access", XTupleAccess::create(W.Int, W.s, 2), {"s"}, ""},
      {"loaded tuple access",
       XTupleAccessLoaded::create(W.Int, W.pt, W.S0),
       {"pt", "s"},
       ""},
      {"getelementptr", W.gep(W.p, W.x, {W.y, W.z}), {"p", "x", "y", "z"}, ""},
      {"getelementptr over null", W.gep(Term(), W.x, {}), {"x"}, ""},
      {"basis of s.0",
       XDSAccessDS::create(Handle<XDataStructureAccess const>(W.sField0)),
       {"s"},
       ""},
      {"if, comparison, true",
       XITEExpr::create(W.Int, XCmpExpr::createLT(W.x, W.y), W.z,
                        XBoolConstant::create(true)),
       {"x", "y", "z"},
       "undefined: BoolConst\n"},
  };
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Name);
    VariableWalker V;
    std::string Out = captureOutput([&] { V.visitXTerm(R.T); });
    EXPECT_EQ(R.Seen, V.Seen);
    EXPECT_EQ(R.Output, Out);
  }
}

//===----------------------------------------------------------------------===//
// Rewriters
//===----------------------------------------------------------------------===//

/// Fails on the terms in Fail, replaces those in Map, and keeps every leaf.
/// The lookups sit in visitXTerm, which the bases use for every child.
template <typename Base> class MappingRewriter : public Base {
public:
  using Base::Base;
  // Looked up before Map, so a term that is in both fails.
  std::set<XTerm const *> Fail;
  // Keys are raw addresses and keep nothing alive. The caller has to hold the key terms for as
  // long as the rewriter is used, or a new term could take the address of an old one.
  std::map<XTerm const *, Term> Map;

  // A replacement is returned as it stands and is not visited again, so a map from a to x and from
  // x to z turns a into x, not into z. Terms in neither table go on to the dispatch by kind, which
  // comes back here for the children. The this-> is needed because Base depends on the template
  // parameter.
  Term visitXTerm(Term T) override {
    if (Fail.count(T.get()))
      return Term();
    auto It = Map.find(T.get());
    if (It != Map.end())
      return It->second;
    return this->_visitXTerm(T);
  }
  // Returning the same handle is what marks a leaf as unchanged. Without these two overrides a
  // variable would end in the default of the base, which fails.
  Term visitXVariable(Handle<XVariable const> T) override { return T; }
  Term visitXConstant(Handle<XConstant const> T) override { return T; }
};

class TestRewriter : public MappingRewriter<XTermXTermVisitor> {};

class TestMemoryRewriter
    : public MappingRewriter<XTermXTermVisitorWithMemoryState> {
public:
  // The inherited constructors of MappingRewriter are not passed on to classes derived from it, so
  // the state has to be forwarded here.
  explicit TestMemoryRewriter(Handle<XMemoryState> State)
      : MappingRewriter<XTermXTermVisitorWithMemoryState>(State) {}
};

// Outside strict mode the operators fall into two groups. Sum, max and the binary operators drop a
// failed operand and keep the rest: max(x, y, z) without y becomes max(x, z), and x + y without y
// becomes x. They fail when nothing is left. Comparisons, accesses, calls, negations, initial
// values, if-then-else and getelementptr fail as soon as one child does.
TEST(RewriterTest, FailuresAndRebuilds) {
  World W;
  Term Max3 =
      XACIExpr::createMax(W.Int, XACIExpr::createMax(W.Int, W.x, W.y), W.z);
  // Has a rounding other than NONE on purpose, so that the checks after the table can see whether
  // a rebuilt quotient keeps it.
  Term Ceil = XBinaryOpExpr::create(W.Int, XBinaryOpExpr::DIV, W.x, W.y,
                                    XBinaryOpExpr::CEIL);
  // One shared object, because the rows below use it both inside the visited term and as a key of
  // the map. Replacing it by a plain variable must fail the index and the basis, which need an
  // access as their child.
  Term Ai = W.arr(W.a, W.i);
  Handle<XMemoryState> S1 =
      XMemoryState::create(W.S0, Handle<XMemoryObject const>(W.v), W.num(1));
  // Bound to S1 and not to S0, so the state found on the rebuilt call can come only from this
  // call.
  Term Call = W.app(W.a, W.b, S1);
  struct Row {
    char const *Name;
    Term T;
    std::vector<Term> Fail;
    std::vector<std::pair<Term, Term>> Map;
    Term Expected; // empty: the rewrite fails
  } Rows[] = {
      {"x + y, y fails", W.sum(W.x, W.y), {W.y}, {}, W.x},
      {"max(x, y, z), y fails",
       Max3,
       {W.y},
       {},
       XACIExpr::createMax(W.Int, W.x, W.z)},
      {"x + y, both fail", W.sum(W.x, W.y), {W.x, W.y}, {}, Term()},
      {"x + y + 2, y to 3",
       W.sum(W.sum(W.x, W.y), W.num(2)),
       {},
       {{W.y, W.num(3)}},
       W.sum(W.x, W.num(5))},
      {"x / y, y fails", Ceil, {W.y}, {}, W.x},
      {"x / y, x fails", Ceil, {W.x}, {}, W.y},
      {"x / y, both fail", Ceil, {W.x, W.y}, {}, Term()},
      {"x < y, y fails", XCmpExpr::createLT(W.x, W.y), {W.y}, {}, Term()},
      {"a[y], y fails", W.arr(W.a, W.y), {W.y}, {}, Term()},
      {"f(y), y fails", W.app(W.x, W.y), {W.y}, {}, Term()},
      {"f(a, b), f fails", W.app(W.a, W.b), {W.f}, {}, Term()},
      {"-y, y fails", XNegate::create(W.y), {W.y}, {}, Term()},
      {"i_y, y fails", XInitialValue::create(W.y), {W.y}, {}, Term()},
      {"if c x y, y fails",
       XITEExpr::create(W.Int, W.c, W.x, W.y),
       {W.y},
       {},
       Term()},
      {"gep p x [y], y fails", W.gep(W.p, W.x, {W.y}), {W.y}, {}, Term()},
      {"x < y, y to z",
       XCmpExpr::createLT(W.x, W.y),
       {},
       {{W.y, W.z}},
       XCmpExpr::createLT(W.x, W.z)},
      {"s.1, s to s2",
       XTupleAccess::create(W.Int, W.s, 1),
       {},
       {{W.s, W.s2}},
       XTupleAccess::create(W.Int, W.s2, 1)},
      {"gep p x [y], y to z",
       W.gep(W.p, W.x, {W.y}),
       {},
       {{W.y, W.z}},
       W.gep(W.p, W.x, {W.z})},
      {"gep null x, x to y",
       W.gep(Term(), W.x, {}),
       {},
       {{W.x, W.y}},
       W.gep(Term(), W.y, {})},
      {"if c x y, c to true",
       XITEExpr::create(W.Int, W.c, W.x, W.y),
       {},
       {{W.c, XBoolConstant::create(true)}},
       XITEExpr::create(W.Int, XBoolConstant::create(true), W.x, W.y)},
      {"index of a[i], i to j",
       XArrayAccessIndex::create(W.access(Ai)),
       {},
       {{W.i, W.j}},
       XArrayAccessIndex::create(W.access(W.arr(W.a, W.j)))},
      {"index of a[i], a[i] to a variable",
       XArrayAccessIndex::create(W.access(Ai)),
       {},
       {{Ai, W.x}},
       Term()},
      {"basis of a[i], a[i] to a variable",
       XDSAccessDS::create(Handle<XDataStructureAccess const>(Ai)),
       {},
       {{Ai, W.x}},
       Term()},
      {"basis of a[i], i to j",
       XDSAccessDS::create(Handle<XDataStructureAccess const>(Ai)),
       {},
       {{W.i, W.j}},
       XDSAccessDS::create(
           Handle<XDataStructureAccess const>(W.arr(W.a, W.j)))},
      {"not of a cast of -x, x to y",
       XNot::create(W.Bool, XCastExpr::create(W.Bool, XNegate::create(W.x))),
       {},
       {{W.x, W.y}},
       XNot::create(W.Bool, XCastExpr::create(W.Bool, XNegate::create(W.y)))},
      {"call, a to x", Call, {}, {{W.a, W.x}}, W.app(W.x, W.b)},
  };
  // In the row that maps y to 3, the sum x + y + 2 has to come out as x + 5: the rebuilt sum adds
  // the new constant to the one already there, 3 + 2.
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Name);
    TestRewriter V;
    for (Term const &T : R.Fail)
      V.Fail.insert(T.get());
    for (auto const &M : R.Map)
      V.Map[M.first.get()] = M.second;
    Term Result = V.visitXTerm(R.T);
    if (!R.Expected) {
      // The streamed text is evaluated only when the check fails, and then Result is not null. On
      // success it is skipped, which is why dereferencing Result here does no harm.
      EXPECT_TRUE(Result.isNull()) << Result->getStrExprFlattened(1, true);
      continue;
    }
    ASSERT_FALSE(Result.isNull());
    EXPECT_EQ(0, Result->compare(R.Expected.get()))
        << Result->getStrExprFlattened(1, true) << " vs "
        << R.Expected->getStrExprFlattened(1, true);
    EXPECT_EQ(R.Expected->getSubClassId(), Result->getSubClassId());
    // A changed term must be a new object, since terms are shared and the old one may still be in
    // use elsewhere.
    EXPECT_NE(R.T.get(), Result.get());
  }

  // A rebuilt binary expression loses its rounding.
  TestRewriter V;
  V.Map[W.x.get()] = W.z;
  Term Div = V.visitXTerm(Ceil);
  ASSERT_TRUE(llvm::isa<XBinaryOpExpr>(Div.get()));
  EXPECT_EQ(XBinaryOpExpr::NONE,
            llvm::cast<XBinaryOpExpr>(Div.get())->getRounding());

  // A rebuilt call keeps the memory state of the call it replaces.
  V.Map[W.a.get()] = W.x;
  // The entry from x to z is still in the map. It does not touch this call, because a becomes x by
  // replacement and the replacement is not looked up again.
  Term NewCall = V.visitXTerm(Call);
  ASSERT_TRUE(llvm::isa<XFunctionApp>(NewCall.get()));
  EXPECT_EQ(S1, llvm::cast<XFunctionApp>(NewCall.get())->getMemoryState());
}

class StrictRewriter : public MappingRewriter<XTermXTermVisitor> {
public:
  StrictRewriter() : MappingRewriter<XTermXTermVisitor>(/*Strict=*/true) {}
};

// In strict mode every child is needed, and a rebuilt term keeps all of the
// old one but its children.
TEST(RewriterTest, StrictModeFailsOnAnyFailedChild) {
  World W;
  Term Max3 =
      XACIExpr::createMax(W.Int, XACIExpr::createMax(W.Int, W.x, W.y), W.z);
  Term Ceil = XBinaryOpExpr::create(W.Int, XBinaryOpExpr::DIV, W.x, W.y,
                                    XBinaryOpExpr::CEIL);
  // The same sums, maxima and quotients that survive a lost operand in the test above; here each
  // has to give an empty result.
  struct Row {
    char const *Name;
    Term T;
    Term Fails;
  } Rows[] = {
      {"x + y, y fails", W.sum(W.x, W.y), W.y},
      {"max(x, y, z), y fails", Max3, W.y},
      {"x / y, y fails", Ceil, W.y},
      {"x / y, x fails", Ceil, W.x},
  };
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Name);
    StrictRewriter V;
    V.Fail.insert(R.Fails.get());
    EXPECT_TRUE(V.visitXTerm(R.T).isNull());
  }

  StrictRewriter V;
  V.Map[W.y.get()] = W.num(3);
  Term Sum = V.visitXTerm(W.sum(W.sum(W.x, W.y), W.num(2)));
  ASSERT_FALSE(Sum.isNull());
  EXPECT_EQ(0, Sum->compare(W.sum(W.x, W.num(5)).get()));
  // Joins the entry from y to 3, so the quotient x / y is rebuilt as z / 3. Its rounding has to be
  // CEIL still, where the rewriter without strict mode leaves NONE.
  V.Map[W.x.get()] = W.z;
  Term Div = V.visitXTerm(Ceil);
  ASSERT_TRUE(llvm::isa<XBinaryOpExpr>(Div.get()));
  EXPECT_EQ(XBinaryOpExpr::CEIL,
            llvm::cast<XBinaryOpExpr>(Div.get())->getRounding());
  EXPECT_EQ(
      0, llvm::cast<XBinaryOpExpr>(Div.get())->getLeft()->compare(W.z.get()));
}

TEST(RewriterTest, UnchangedTermsAndSubtermsAreShared) {
  World W;
  // The loaded array access goes through pa, which has a record in S0, and not through p: the
  // memory rewriter makes a load through a plain pointer again even in the same state, and the
  // check for the same object would fail.
  std::vector<Term> Terms = {
      W.x,
      XVariableLoaded::create(W.Int, W.pv, W.S0),
      W.arr(W.a, W.i),
      XArrayAccessLoaded::create(W.Int, W.pa, W.S0),
      XTupleAccess::create(W.Int, W.s, 1),
      XTupleAccessLoaded::create(W.Int, W.pt, W.S0),
      W.num(3),
      XBoolConstant::create(true),
      XRealConstant::create(1.5),
      W.sum(W.x, W.y),
      XACIExpr::createMax(W.Int, W.x, W.y),
      XACIExpr::create(W.Int, XACIExpr::AND, W.x, W.x),
      XBinaryOpExpr::createDiff(W.Int, W.x, W.y),
      XCmpExpr::createLT(W.x, W.y),
      XCastExpr::create(W.Types.getRealType(), W.x),
      XITEExpr::create(W.Int, W.c, W.x, W.y),
      XNot::create(W.Bool, W.c),
      W.gep(W.p, W.x, {W.y}),
      W.gep(Term(), W.x, {}),
      W.app(W.a, W.b, W.S0),
      XArrayAccessIndex::create(W.access(W.arr(W.a, W.i))),
      XDSAccessDS::create(W.access(W.arr(W.a, W.i))),
      XInitialValue::create(W.x),
      XNegate::create(W.x),
  };
  for (Term const &T : Terms) {
    SCOPED_TRACE(T->getStrExprFlattened(1, false));
    // Taken before the inner block, whose end destroys the four visitors and the handles they
    // hold. Only then can the count be compared.
    int32_t Count = T.useCount();
    {
      TestRewriter V;
      EXPECT_EQ(T.get(), V.visitXTerm(T).get());
      TestMemoryRewriter M(W.S0);
      EXPECT_EQ(T.get(), M.visitXTerm(T).get());
      VariableChecker C;
      VariableWalker Wk;
      // The checker and the walker print a line for kinds they do not handle, so the output is
      // captured and dropped.
      captureOutput([&] {
        C.visitXTerm(T);
        Wk.visitXTerm(T);
      });
    }
    // Dispatch, defaults and the bases release every handle they make.
    EXPECT_EQ(Count, T.useCount());
  }

  // A partly changed term shares the unchanged operand.
  Term Left = W.sum(W.x, W.num(1));
  // Left has to be a named term, because the test compares its address with the left operand of
  // the rebuilt comparison. Only z is mapped, so that side must come back untouched.
  Term Cmp = XCmpExpr::createLT(Left, W.z);
  TestRewriter V;
  V.Map[W.z.get()] = W.w;
  Term New = V.visitXTerm(Cmp);
  ASSERT_TRUE(llvm::isa<XCmpExpr>(New.get()));
  EXPECT_EQ(Left.get(), llvm::cast<XCmpExpr>(New.get())->getLeft().get());
  EXPECT_EQ(W.w.get(), llvm::cast<XCmpExpr>(New.get())->getRight().get());
}

/// Has no visit for variables: loaded variables end in the failure default.
class ConstantsOnlyRewriter : public XTermXTermVisitor {
public:
  Term visitXConstant(Handle<XConstant const> T) override { return T; }
};

TEST(RewriterTest, PlainRewriterOnLoadedTerms) {
  World W;
  ConstantsOnlyRewriter C;
  // The loaded variable climbs to the visit for plain variables, and as there is no override it
  // ends in the default, which yields an empty Term. The state the load was read in does not help.
  EXPECT_TRUE(
      C.visitXTerm(XVariableLoaded::create(W.Int, W.pv, W.S0)).isNull());

  // A loaded access is rewritten through the base and index of its memory
  // object; a change gives a plain array access.
  Term Loaded = XArrayAccessLoaded::create(W.Int, W.p, W.S0);
  TestRewriter V;
  EXPECT_EQ(Loaded.get(), V.visitXTerm(Loaded).get());
  // With p replaced by q the object Deref(p)[0] becomes Deref(q)[0], printed as *q. This rewriter
  // has no memory state to read from, so the result is an ordinary access and no longer a load.
  V.Map[W.p.get()] = W.q;
  Term New = V.visitXTerm(Loaded);
  ASSERT_FALSE(New.isNull());
  EXPECT_EQ(XTerm::XArrayAccessId, New->getSubClassId());
  EXPECT_EQ("*q", New->getStrExprFlattened(2, true));
}

TEST(MemoryRewriterTest, LoadedTermsAreReadAgainInTheVisitorsState) {
  World W;
  // Named so that its address can be checked: a load through pv in S1 must yield this same object,
  // not just an equal constant.
  Term Five = W.num(5);
  Handle<XMemoryState> S1 =
      XMemoryState::create(W.S0, Handle<XMemoryObject const>(W.v), Five);
  Term InRoot = XVariableLoaded::create(W.Int, W.pv, W.S0);
  Term InS1 = XVariableLoaded::create(W.Int, W.pv, S1);

  struct Row {
    char const *Name;
    Term T;
    Handle<XMemoryState> State;
    std::vector<std::pair<Term, Term>> Map;
    bool Same;                // the visited term itself comes back
    XTerm::SubClassId Kind;   // else the kind of the new load
    XTerm const *LoadedValue; // and the object it reads (null: not checked)
  } Rows[] = {
      {"nothing stored, same state",
       InRoot,
       W.S0,
       {},
       true,
       XTerm::XVariableLoadedId,
       nullptr},
      {"read again in a younger state",
       InRoot,
       S1,
       {},
       false,
       XTerm::XVariableLoadedId,
       Five.get()},
      {"stored value, same state: a new equal load",
       InS1,
       S1,
       {},
       false,
       XTerm::XVariableLoadedId,
       Five.get()},
      {"back in the root state",
       InS1,
       W.S0,
       {},
       false,
       XTerm::XVariableLoadedId,
       W.v.get()},
      {"new address denotes an array element",
       InRoot,
       W.S0,
       {{W.pv, W.p}},
       false,
       XTerm::XArrayAccessLoadedId,
       nullptr},
      {"new address denotes a field",
       InRoot,
       W.S0,
       {{W.pv, W.pt}},
       false,
       XTerm::XTupleAccessLoadedId,
       W.sField0.get()},
      {"a loaded field read in its own state",
       XTupleAccessLoaded::create(W.Int, W.pt, W.S0),
       W.S0,
       {},
       true,
       XTerm::XTupleAccessLoadedId,
       nullptr},
      {"a loaded element of a plain pointer is made again",
       XArrayAccessLoaded::create(W.Int, W.p, W.S0),
       W.S0,
       {},
       false,
       XTerm::XArrayAccessLoadedId,
       nullptr},
  };
  for (Row const &R : Rows) {
    SCOPED_TRACE(R.Name);
    TestMemoryRewriter V(R.State);
    for (auto const &M : R.Map)
      V.Map[M.first.get()] = M.second;
    Term Result = V.visitXTerm(R.T);
    ASSERT_FALSE(Result.isNull());
    // The same state does not guarantee the same object: the load of a stored value and the load
    // through the plain pointer p come back as new terms. Code that wants to know whether a load
    // changed has to use compare and not the address.
    if (R.Same) {
      EXPECT_EQ(R.T.get(), Result.get());
      continue;
    }
    EXPECT_NE(R.T.get(), Result.get());
    ASSERT_EQ(R.Kind, Result->getSubClassId());
    XLoadInfo const *Load = XLoadInfo::get(Result.get());
    ASSERT_NE(nullptr, Load);
    // Holds even when the visited load was made in another state, older or younger: the visitor's
    // state wins. The type must stay that of the old load, whatever kind of object the new address
    // denotes.
    EXPECT_EQ(R.State, Load->getMemoryState());
    EXPECT_EQ(R.T->getType(), Result->getType());
    if (R.LoadedValue) {
      EXPECT_EQ(R.LoadedValue, Load->getLoadedValue().get());
    }
  }

  // A new load equal to the old one when the value read is the same.
  TestMemoryRewriter SameState(S1);
  EXPECT_EQ(0, SameState.visitXTerm(InS1)->compare(InS1.get()));

  // A failed address fails the load.
  TestMemoryRewriter Failing(W.S0);
  // The address is a child that the rewriter visits like any other, so failing pv is enough; the
  // load itself is not in the set.
  Failing.Fail.insert(W.pv.get());
  EXPECT_TRUE(Failing.visitXTerm(InRoot).isNull());
}

TEST(MemoryRewriterTest, RebuiltCallsAreBoundToTheVisitorsState) {
  World W;
  Handle<XMemoryState> S1 =
      XMemoryState::create(W.S0, Handle<XMemoryObject const>(W.v), W.num(1));
  Term Call = W.app(W.a, W.b, W.S0);
  TestMemoryRewriter V(S1);
  // An untouched call comes back as the same object and so keeps S0, although the visitor works in
  // S1. Only a call that has to be rebuilt, as the next one with b replaced by y, takes the
  // visitor's state, where the plain rewriter would keep the old one.
  EXPECT_EQ(Call.get(), V.visitXTerm(Call).get());
  V.Map[W.b.get()] = W.y;
  Term New = V.visitXTerm(Call);
  ASSERT_TRUE(llvm::isa<XFunctionApp>(New.get()));
  EXPECT_EQ(S1, llvm::cast<XFunctionApp>(New.get())->getMemoryState());
  EXPECT_EQ(0, New->compare(W.app(W.a, W.y).get()));
}

} // namespace
