// TermRewritersTest.cpp - Instantiators, substitutors, optimisers, the nearest
// defined variable and the assumption order.

#include "library/program/HasSubTermChecker.h"
#include "library/program/XAssumption.h"
#include "library/program/XProgram.h"
#include "library/program/XSubstitution.h"
#include "library/program/XTermRewriters.h"

#include "common/MirzelConfig.h"
#include "library/terms/XMemory.h"
#include "library/terms/XTerms.h"

#include "support/TermBuilders.h"

#include "llvm/Support/raw_ostream.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;

namespace {

typedef Handle<XTerm const> Term;
typedef Handle<XVariable const> Var;

// Each test gets a new fixture object, so memory state, types and variables are not carried from
// one test to the next. Tests compare `.get()` pointers where the same object must come back, and
// flattened text where only the shape of the result counts.
class TermRewritersTest : public test::TermTest {
protected:
  // Registers what pg and ph point to, so that a load through pg over Root finds g and one through
  // ph finds h. p is left out on purpose of the table: a load through it has no variable to
  // resolve to and prints as "*p" in LoadedResolver.
  void SetUp() override {
    Memory->insert(pg, Handle<XMemoryObject const>(g));
    Memory->insert(ph, Handle<XMemoryObject const>(h));
  }
  static std::string flat(Term const &T) { return text(T, 1); }
  // Pairs are inserted as given, including a pair whose term is the empty handle. The Substitutors
  // test relies on that to get a variable that is bound, but to nothing.
  Handle<XSubstitution> subst(std::vector<std::pair<Var, Term>> Bindings) {
    Handle<XSubstitution> S = XSubstitution::create();
    for (auto const &B : Bindings)
      S->insert(B.first, B.second);
    return S;
  }
  // Members are initialised in the order of declaration, and the later ones use the earlier ones:
  // Root and IntPtr need Memory, and the variables need the types. Moving Memory or the types
  // further down would hand uninitialised values to those initialisers.
  Handle<XMemoryManager> Memory = XMemoryManager::create();
  Handle<XMemoryState> Root = XMemoryState::create(Memory);
  XType const *Int = Types.getIntegerType();
  XType const *Real = Types.getRealType();
  XType const *Bool = Types.getBooleanType();
  XType const *IntPtr = Types.getPointerType(Int, Memory);

  Var x = var("x"), y = var("y"), z = var("z");
  Var b = var("b", Bool);
  // pg and ph point to the variables g and h; p is a plain pointer.
  Var g = var("g"), h = var("h");
  Var pg = var("pg", IntPtr), ph = var("ph", IntPtr), p = var("p", IntPtr);
};

//===----------------------------------------------------------------------===//
// XTermInstantiator2
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, Instantiator2KeepsAndSharesObjects) {
  // With nothing bound, the result must be the input object itself and not an equal copy, which is
  // why the loop below compares pointers. The load in the list was made over Root, the state this
  // instantiator also reads from, so reading it again gives nothing new.
  Handle<XTermInstantiator2> Empty =
      XTermInstantiator2::create(XSubstitution::create(), Root, false);
  Term Unchanged[] = {x,
                      num(5),
                      sum(x, num(1)),
                      XACIExpr::createMax(Int, x, y),
                      XCmpExpr::createGT(x, y),
                      XNot::create(Bool, b),
                      XVariableLoaded::create(Int, pg, Root)};
  for (Term const &T : Unchanged) {
    SCOPED_TRACE(flat(T));
    EXPECT_EQ(Empty->apply(T).get(), T.get());
    EXPECT_EQ(Empty->apply(T).get(), T.get());
  }

  // A changed term is rewritten once: the second call and every other
  // parent of the same subterm get the same result object.
  Handle<XTermInstantiator2> Step =
      XTermInstantiator2::create(subst({{x, y}}), Root, false);
  // First and Second hold this one product object, not two equal ones. Only then can the left
  // operands of R1 and R2 be compared by pointer to show that the product was rewritten once for
  // both parents.
  Term Shared = prod(x, num(2));
  Term First = XCmpExpr::createGT(Shared, num(0));
  Term Second = XCmpExpr::createLT(Shared, num(10));
  Term R1 = Step->apply(First), R2 = Step->apply(Second);
  EXPECT_EQ(flat(R1), "(> (× y 2 ) 0)");
  EXPECT_NE(R1.get(), First.get());
  EXPECT_EQ(Step->apply(First).get(), R1.get());
  EXPECT_EQ(llvm::cast<XCmpExpr>(R1.get())->getLeft().get(),
            llvm::cast<XCmpExpr>(R2.get())->getLeft().get());
  // The subterm passed on its own, after its parents, must also give the object already built for
  // them. The memo therefore covers inner terms and not just the terms handed to apply.
  EXPECT_EQ(Step->apply(Shared).get(),
            llvm::cast<XCmpExpr>(R1.get())->getLeft().get());
}

TEST_F(TermRewritersTest, Instantiator2BoundTerms) {
  // In the expected strings the operand order of a product is the library's own: prod(x, num(2))
  // prints as "(× y 2 )" when x becomes a variable, but as "(× 2 (+ y 1 ) )" when it becomes a
  // sum.
  Term XPlus1 = sum(x, num(1)), YPlus1 = sum(y, num(1));
  struct Case {
    char const *Name;
    // Chooses whether a bound term is itself instantiated. With x bound to y + 1 and y to z, x * 2
    // becomes 2 * (y + 1) when false and 2 * (z + 1) when true. With y bound to 3 instead,
    // following the chain adds 3 + 1, printed as "(+ 0 4 )".
    bool InstantiateBoundTerms;
    std::vector<std::pair<Var, Term>> Bindings;
    Term Input;
    // For the cycles: x bound to x + 1 expands once, and the x inside the sum is left alone,
    // giving 2 * (x + 1). With x bound to y and y to x, the walk goes x, y, x and stops there, so
    // x > z comes back with the same text.
    char const *Expected;
  } Cases[] = {
      {"bound term taken as it is",
       false,
       {{x, XPlus1}},
       prod(x, num(2)),
       "(× 2 (+ x 1 ) )"},
      {"chain not followed",
       false,
       {{x, YPlus1}, {y, z}},
       prod(x, num(2)),
       "(× 2 (+ y 1 ) )"},
      {"chain followed",
       true,
       {{x, YPlus1}, {y, z}},
       prod(x, num(2)),
       "(× 2 (+ z 1 ) )"},
      {"constants of the chain fold",
       true,
       {{x, YPlus1}, {y, num(3)}},
       x,
       "(+ 0 4 )"},
      // A cycle stops at the variable met again instead of recursing.
      {"cycle through itself",
       true,
       {{x, XPlus1}},
       prod(x, num(2)),
       "(× 2 (+ x 1 ) )"},
      {"cycle through another",
       true,
       {{x, y}, {y, x}},
       XCmpExpr::createGT(x, z),
       "(> x z)"},
  };
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    // A new instantiator per case, because one instance remembers its results and is tied to one
    // substitution and one flag.
    Handle<XTermInstantiator2> I = XTermInstantiator2::create(
        subst(C.Bindings), Root, C.InstantiateBoundTerms);
    EXPECT_EQ(flat(I->apply(C.Input)), C.Expected);
  }
}

TEST_F(TermRewritersTest, Instantiator2ReloadsThroughItsMemoryState) {
  // A state derived from Root in which g holds 5. Loaded below is still built over Root, so the 5
  // can only come from the state given to the instantiator.
  Handle<XMemoryState> Stored =
      XMemoryState::create(Root, Handle<XMemoryObject const>(g), num(5));
  Term Loaded = XVariableLoaded::create(Int, pg, Root);
  // Over the state with the store, and with pg moved to ph.
  Handle<XTermInstantiator2> Read =
      XTermInstantiator2::create(XSubstitution::create(), Stored, false);
  // Here the state stays Root and the address changes. The load must follow the substituted
  // pointer ph and yield h, not keep the g that was read when the term was made.
  Handle<XTermInstantiator2> Moved =
      XTermInstantiator2::create(subst({{pg, ph}}), Root, false);
  Term R1 = Read->apply(Loaded), R2 = Moved->apply(Loaded);
  // The result stays a load term, with the new value inside it. The ASSERT lines end the test
  // before llvm::cast is applied to a term of another class.
  ASSERT_TRUE(llvm::isa<XVariableLoaded>(R1.get()));
  ASSERT_TRUE(llvm::isa<XVariableLoaded>(R2.get()));
  EXPECT_EQ(flat(llvm::cast<XVariableLoaded>(R1.get())->getLoadedValue()), "5");
  EXPECT_EQ(llvm::cast<XVariableLoaded>(R2.get())->getLoadedValue().get(),
            h.get());
}

//===----------------------------------------------------------------------===//
// XTermInstantiator and InstantiatorManager
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, InstantiatorBindings) {
  // y is bound to the empty handle and also occurs in the term bound to x. That makes it visible
  // below whether bound terms are walked into: if they were, applying either instantiator to x
  // would fail.
  std::map<Var, Term> Bindings{{x, sum(y, num(1))}, {y, Term()}};
  XTermInstantiator Keep(Bindings.begin(), Bindings.end(), Root, false);
  XTermInstantiator Fresh(Bindings.begin(), Bindings.end(), Root, true);

  // Gives 2 * (y + 1) although y has an empty binding, so the bound term is inserted without being
  // instantiated in turn. The Fresh line shows the same: the y in y + 1 is neither failed nor
  // replaced by a new variable.
  EXPECT_EQ(flat(Keep.apply(prod(x, num(2)))), "(× 2 (+ y 1 ) )");
  EXPECT_EQ(flat(Fresh.apply(x)), "(+ y 1 )");
  // A binding to the empty handle fails, whatever the flag.
  EXPECT_TRUE(Keep.apply(y).isNull());
  // One failing operand fails the whole comparison; z alone would have been replaced by a fresh
  // variable.
  EXPECT_TRUE(Fresh.apply(XCmpExpr::createGT(y, z)).isNull());
  // Unbound: kept, or a new anonymous variable of the same type.
  EXPECT_EQ(Keep.apply(z).get(), z.get());
  Term New = Fresh.apply(z);
  ASSERT_TRUE(llvm::isa<XVariable>(New.get()));
  EXPECT_NE(New.get(), z.get());
  EXPECT_EQ(New->getType()->compare(z->getType()), 0);
  EXPECT_FALSE(New->isDefinedEverywhere());
  // The "x" is a fixed prefix and has nothing to do with the variable x; the number is the new
  // variable's own creation number, so the name does not come from z.
  EXPECT_EQ(llvm::cast<XVariable>(New.get())->getVarName(),
            "x" + std::to_string(New->getCreationNumber()));
  // The bindings are a copy: later changes to the source map do not count.
  Bindings[z] = num(7);
  EXPECT_EQ(Keep.apply(z).get(), z.get());
}

TEST_F(TermRewritersTest, InstantiatorManagerKeepsOnePerSubstitutionObject) {
  InstantiatorManager Manager(Root);
  Handle<XSubstitution> S = subst({{x, y}});
  // Has the same content as S but is another object. The manager looks up by object, so it must
  // hand out a second instantiator here, while asking again with S returns the first.
  Handle<XSubstitution> Equal = subst({{x, y}});
  Handle<XTermInstantiator> I = Manager.getStepInstantiator(S);
  EXPECT_EQ(Manager.getStepInstantiator(S).get(), I.get());
  EXPECT_NE(Manager.getStepInstantiator(Equal).get(), I.get());
  EXPECT_EQ(I->apply(x).get(), y.get());
  EXPECT_EQ(I->apply(z).get(), z.get()); // unbound stays
}

//===----------------------------------------------------------------------===//
// Substitutors
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, Substitutors) {
  // x leads to a plain term and pg to another pointer, so the same bindings serve both the
  // comparison and the load further down.
  Handle<XSubstitution> S = subst({{x, sum(y, num(1))}, {pg, ph}});
  Handle<XSubstitution> WithEmpty = subst({{x, Term()}});
  // Repeats the bindings of S as a map, since XTermVariableSubstitutor is built without bindings
  // and takes them with each apply call. The two must be kept in step, as the expected text is the
  // same for all three substitutors.
  std::map<Var, Term> Map{{x, sum(y, num(1))}, {pg, ph}};
  std::map<Var, Term> EmptyMap{{x, Term()}};
  XSubstitutor Plain(S), PlainEmpty(WithEmpty);
  XSubstitutorWithMemory Memo(Root, S);
  XTermVariableSubstitutor Variables;

  Term Comparison = XCmpExpr::createGT(x, z);
  Term Loaded = XVariableLoaded::create(Int, pg, Root);
  EXPECT_EQ(flat(Plain.apply(Comparison)), "(> (+ y 1 ) z)");
  EXPECT_EQ(flat(Memo.apply(Comparison)), "(> (+ y 1 ) z)");
  EXPECT_EQ(flat(Variables.apply(Comparison, Map)), "(> (+ y 1 ) z)");

  Term Untouched = XCmpExpr::createGT(z, num(0));
  EXPECT_EQ(Plain.apply(Untouched).get(), Untouched.get());
  EXPECT_EQ(Memo.apply(Untouched).get(), Untouched.get());
  EXPECT_EQ(Variables.apply(Untouched, Map).get(), Untouched.get());

  // A binding to the empty handle keeps the variable in the substitutors
  // and fails the variable substitutor.
  EXPECT_EQ(PlainEmpty.apply(x).get(), x.get());
  EXPECT_TRUE(Variables.apply(x, EmptyMap).isNull());

  // Without a memory state a load stays as it is; with one it is read
  // again through the substituted address.
  EXPECT_EQ(Plain.apply(Loaded).get(), Loaded.get());
  Term Reloaded = Memo.apply(Loaded);
  ASSERT_TRUE(llvm::isa<XVariableLoaded>(Reloaded.get()));
  // Address and value are checked separately: swapping pg for ph while keeping the old value g
  // would leave a load that contradicts its own address.
  EXPECT_EQ(llvm::cast<XVariableLoaded>(Reloaded.get())->getAddress().get(),
            ph.get());
  EXPECT_EQ(llvm::cast<XVariableLoaded>(Reloaded.get())->getLoadedValue().get(),
            h.get());
}

//===----------------------------------------------------------------------===//
// SymbolicVariableExtractor
//===----------------------------------------------------------------------===//

/// Accepts the variables whose names it holds, and every other term.
struct NameChecker : TermChecker {
  std::set<std::string> Accepted;
  explicit NameChecker(std::set<std::string> Names) : Accepted(Names) {}
  // dyn_cast gives null for a term that is not a variable, and such a term passes. A variable
  // passes only if its name is in the set, so sums, products and constants are not what makes the
  // check fail.
  bool check(Term T) override {
    auto *V = llvm::dyn_cast<XVariable>(T.get());
    return !V || Accepted.count(V->getVarName());
  }
};

TEST_F(TermRewritersTest, SymbolicVariableExtractor) {
  // x occurs both under the product and under the maximum, so the walk has to enter both operands,
  // and a rejected x is still expected once.
  Term T = sum(prod(x, y), XACIExpr::createMax(Int, x, z));
  struct Case {
    std::set<std::string> Accepted;
    // The variables the checker rejects, which are the ones the extractor returns. With y and z
    // accepted, x * y + max(x, z) leaves just x; with nothing accepted it leaves x, y and z.
    std::set<XTerm const *> Expected;
  } Cases[] = {
      {{"x", "y", "z"}, {}},
      {{"y", "z"}, {x.get()}},
      {{}, {x.get(), y.get(), z.get()}},
  };
  for (Case const &C : Cases) {
    NameChecker Checker(C.Accepted);
    SymbolicVariableExtractor Extractor(Checker);
    SymbolicVariableExtractor::VariableSet Found = Extractor.apply(T);
    // Collects raw pointers so that the comparison is by object and does not depend on how
    // VariableSet orders or equates its handles.
    std::set<XTerm const *> Got;
    for (Var const &V : Found)
      Got.insert(V.get());
    EXPECT_EQ(Got, C.Expected);
    // Each apply starts afresh.
    EXPECT_TRUE(Extractor.apply(num(3)).empty());
  }
}

TEST_F(TermRewritersTest, HasSubTermCheckerLooksForTheSameObject) {
  Term Loaded = XVariableLoaded::create(Int, pg, Root);
  Term T = sum(prod(x, num(2)), XACIExpr::createMax(Int, Loaded, y));
  struct Case {
    Term Sub;
    // True when the subterm does not occur. The result of check is easy to read the wrong way
    // round: it returns true for absent and false for found, so a term avoiding the subterm passes
    // like in any other TermChecker.
    bool Avoids;
  } Cases[] = {
      {x, false},              // deep inside a product
      {Loaded, false},         // a loaded operand as an object
      {T, false},              // the term itself
      {z, true},               // absent
      {var("x"), true},        // same name, other object
      {prod(x, num(2)), true}, // structurally equal, other object
  };
  for (Case const &C : Cases) {
    HasSubTermChecker Checker(C.Sub);
    EXPECT_EQ(C.Avoids, Checker.check(T)) << flat(C.Sub);
  }
  HasSubTermChecker OfX(x);
  EXPECT_FALSE(OfX.check(x));
  EXPECT_TRUE(OfX.check(num(7)));
}

//===----------------------------------------------------------------------===//
// GetNearestDefinedVariable
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, NearestDefinedVariable) {
  // Entry dominates H1, H2 and Off; H1 dominates H2.
  Handle<XProgram> Program = XProgram::create();
  XControlLocation *Entry = Program->createLocation("entry");
  XControlLocation *H1 = Program->createLocation("h1");
  XControlLocation *H2 = Program->createLocation("h2");
  XControlLocation *Off = Program->createLocation("off");
  // The relation is filled in by hand and written out in full: Entry lists H2 directly, although
  // H2 is also below H1. Off is below Entry only and is unrelated to H1 and H2.
  Program->dominatedLocations[Entry] = {H1, H2, Off};
  Program->dominatedLocations[H1] = {H2};

  // u is given no location below, so it cannot become a result. r is the only Real variable, which
  // lets the type filter tell it from the others.
  Var e = var("e"), e2 = var("e2"), v1 = var("v1"), v2 = var("v2"),
      o = var("o"), u = var("u"), r = var("r", Real);
  // e and e2 share one location for the tie case, where the first one visited is kept.
  Program->addVariable(Entry, e);
  Program->addVariable(Entry, e2);
  Program->addVariable(H1, v1);
  Program->addVariable(H2, v2);
  Program->addVariable(Off, o);
  Program->addVariable(H2, r);

  struct Case {
    char const *Name;
    // Visited in this order, which matters. A variable replaces the current result only if its
    // location is dominated by that of the result. For e, o, v1: o at Off lies below Entry and
    // replaces e; v1 at H1 does not lie below Off, so o stays, although v1 would have replaced e.
    std::vector<Term> Walked;
    // A null filter admits every type. With Int, the Real variable r is passed over although H2
    // lies below Entry, and e remains.
    XType const *Filter;
    XTerm const *Expected;
    XControlLocation const *ExpectedLocation;
  } Cases[] = {
      {"nothing walked", {}, nullptr, nullptr, nullptr},
      {"no variables", {sum(num(1), num(2))}, nullptr, nullptr, nullptr},
      {"no defining location", {u}, nullptr, nullptr, nullptr},
      {"down the chain", {e, v1, v2}, nullptr, v2.get(), H2},
      {"up the chain is ignored", {v2, v1, e}, nullptr, v2.get(), H2},
      {"first at a location stays", {e, e2}, nullptr, e.get(), Entry},
      {"off the chain is ignored", {v1, o}, nullptr, v1.get(), H1},
      {"a branch taken first blocks the other",
       {e, o, v1},
       nullptr,
       o.get(),
       Off},
      {"inside one term",
       {XCmpExpr::createGT(sum(e, v1), num(0))},
       nullptr,
       v1.get(),
       H1},
      {"type filter", {e, r}, Int, e.get(), Entry},
      {"without the filter", {e, r}, nullptr, r.get(), H2},
  };
  // One object serves every case: reset forgets what the last one found.
  GetNearestDefinedVariable Reused(Program, Int);
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    GetNearestDefinedVariable Nearest(Program, C.Filter);
    // Must replace the filter as well as drop the result: Reused starts with Int, while the first
    // case has no filter, and the last case finds r only if the Int of the case before is gone.
    Reused.reset(C.Filter);
    for (Term const &T : C.Walked) {
      Nearest.visitXTerm(T);
      Reused.visitXTerm(T);
    }
    EXPECT_EQ(Nearest.getResult().get(), C.Expected);
    EXPECT_EQ(Nearest.getResultLocation(), C.ExpectedLocation);
    EXPECT_EQ(Reused.getResult().get(), C.Expected);
    EXPECT_EQ(Reused.getResultLocation(), C.ExpectedLocation);
  }

  // An initial value is not walked into.
  GetNearestDefinedVariable Nearest(Program);
  // v1 has a location and would be found if the visit went inside. Instead the result stays empty
  // and the visitor reports the term kind as text, which is captured here so that it can be
  // compared.
  std::string Out = test::captureOutput(
      [&] { Nearest.visitXTerm(XInitialValue::create(v1)); });
  EXPECT_TRUE(Nearest.getResult().isNull());
  EXPECT_EQ(Out, "undefined: InitialValue\n");
}

//===----------------------------------------------------------------------===//
// XLoadedResolver2
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, LoadedResolver) {
  Handle<XMemoryState> Stored = XMemoryState::create(
      Root, Handle<XMemoryObject const>(g), sum(h, num(1)));
  // The stored value itself reads h through ph.
  Handle<XMemoryState> Chained = XMemoryState::create(
      Root, Handle<XMemoryObject const>(g),
      sum(XVariableLoaded::create(Int, ph, Stored), num(1)));
  // The access a[x]. An index term made from it resolves to x and a basis term to a, so both come
  // from the same element.
  Handle<XArrayAccess const> Element = XArrayAccess::create(
      Int, XVariable::create(Types.getArrayType(Int), true, "a"), x);
  struct Case {
    char const *Name;
    Term Input;
    char const *Expected;
  } Cases[] = {
      {"stored value", XVariableLoaded::create(Int, pg, Stored), "(+ h 1 )"},
      {"unbound: the object", XVariableLoaded::create(Int, pg, Root), "g"},
      {"loads inside the value", XVariableLoaded::create(Int, pg, Chained),
       "(+ h 1 )"},
      {"inside a comparison",
       XCmpExpr::createGT(XVariableLoaded::create(Int, pg, Stored), y),
       "(> (+ h 1 ) y)"},
      {"array load", XArrayAccessLoaded::create(Int, p, Root), "*p"},
      {"index term", XArrayAccessIndex::create(Element), "x"},
      {"basis term", XDSAccessDS::create(Element), "a"},
  };
  XLoadedResolver2 Resolver;
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Resolver.apply(C.Input)->getStrExprFlattened(2, false),
              C.Expected);
  }

  // The value is read anew, not taken from the term.
  Handle<XArrayAccessLoaded> Before = XArrayAccessLoaded::create(Int, p, Root);
  // Has to come after Before is created and before the resolver runs. Before then still carries
  // the plain array access it was built with, while Root already has a variable for the same
  // place.
  ASSERT_TRUE(Root->createFreshVariable(Memory->dereference(p)));
  Term Fresh = Resolver.apply(Before);
  // Resolving leaves the input term untouched: its own value is still the array access, and only
  // the returned term is the variable that Root now loads.
  EXPECT_TRUE(llvm::isa<XArrayAccess>(Before->getLoadedValue().get()));
  ASSERT_TRUE(llvm::isa<XVariable>(Fresh.get()));
  EXPECT_EQ(Fresh.get(), Root->load(Memory->dereference(p)).get());
}

//===----------------------------------------------------------------------===//
// XOrOptimizer and XCastOptimizer
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, XorOptimizer) {
  Term True = XBoolConstant::create(true), False = XBoolConstant::create(false);
  // The inputs carry CEIL rounding, so an operator that comes out with NONE must have been rebuilt
  // and cannot be the input passed through.
  auto xorOf = [&](XType const *Type, Term L, Term R) -> Term {
    return XBinaryOpExpr::create(Type, XBinaryOpExpr::XOR, L, R,
                                 XBinaryOpExpr::CEIL);
  };
  struct Case {
    char const *Name;
    Term Input;
    // A constant is folded only against a Boolean operand: false xor x stays, even though the
    // operator has type Bool, because x is an integer. Nothing beyond that is simplified. Folding
    // the inner xor gives "not not b", and the nested case turns b xor false into b but leaves b
    // xor b.
    char const *Expected;
    XTerm const *Same; // the result must be this very object
  } Cases[] = {
      {"b xor true", xorOf(Bool, b, True), "not b", nullptr},
      {"true xor b", xorOf(Bool, True, b), "not b", nullptr},
      {"b xor false", xorOf(Bool, b, False), "b", b.get()},
      {"false xor b", xorOf(Bool, False, b), "b", b.get()},
      {"false xor true", xorOf(Bool, False, True), "true", nullptr},
      {"false xor an integer", xorOf(Bool, False, x), "(xor false x)", nullptr},
      {"integer xor", xorOf(Int, x, y), "(xor x y)", nullptr},
      {"inside a negation", XNot::create(Bool, xorOf(Bool, b, True)),
       "not not b", nullptr},
      {"nested", xorOf(Bool, xorOf(Bool, b, False), b), "(xor b b)", nullptr},
  };
  XOrOptimizer Optimizer;
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Term Result = Optimizer.apply(C.Input);
    EXPECT_EQ(flat(Result), C.Expected);
    if (C.Same) {
      EXPECT_EQ(Result.get(), C.Same);
    }
    // Kept operators are always rebuilt, with no rounding.
    if (auto *Op = llvm::dyn_cast<XBinaryOpExpr>(Result.get())) {
      // The new object is required even when nothing was folded, as for x xor y, so callers cannot
      // use pointer equality to detect that a kept xor is unchanged.
      EXPECT_NE(Result.get(), C.Input.get());
      EXPECT_EQ(Op->getRounding(), XBinaryOpExpr::NONE);
    }
  }
}

TEST_F(TermRewritersTest, CastOptimizer) {
  Var Rx = var("rx", Real);
  auto cast = [](XType const *Type, Term T) -> Term {
    return XCastExpr::create(Type, T);
  };
  struct Case {
    char const *Name;
    Term Input;
    // The pair of casts is dropped only if the outer type equals the type of the innermost
    // operand. Int(Real(x)) with integer x gives x itself. Int(Real(rx)) with real rx keeps both
    // casts, including the inner one from Real to Real.
    char const *Expected;
    XTerm const *Same;
  } Cases[] = {
      {"there and back", cast(Int, cast(Real, x)), "x", x.get()},
      {"single cast", cast(Int, Rx), "(cast rx from Real to Integer)", nullptr},
      {"inner operand of another type", cast(Int, cast(Real, Rx)),
       "(cast (cast rx from Real to Real) from Real to Integer)", nullptr},
      {"inside a sum", sum(cast(Int, cast(Real, x)), num(1)), "(+ x 1 )",
       nullptr},
      {"no cast", sum(x, num(1)), "(+ x 1 )", nullptr},
  };
  XCastOptimizer Optimizer;
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    Term Result = Optimizer.visitXTerm(C.Input);
    EXPECT_EQ(flat(Result), C.Expected);
    if (C.Same) {
      EXPECT_EQ(Result.get(), C.Same);
    }
    // A remaining cast is a new term of the same type.
    if (llvm::isa<XCastExpr>(Result.get())) {
      EXPECT_NE(Result.get(), C.Input.get());
      EXPECT_EQ(Result->getType()->compare(C.Input->getType()), 0);
    }
  }
}

//===----------------------------------------------------------------------===//
// XAssumption::CmpXAssumption
//===----------------------------------------------------------------------===//

TEST_F(TermRewritersTest, AssumptionOrder) {
  // Takes the kind as a number so that the table can show the order directly; the numbers must be
  // valid values of assType.
  auto assume = [](Term T, int Kind) -> Handle<XAssumption const> {
    return XAssumption::create(T, static_cast<XAssumption::assType>(Kind));
  };
  Var a = var("a"), a2 = var("a"), bb = var("b");
  Term AGt0 = XCmpExpr::createGT(a, num(0));
  Term A2Gt0 = XCmpExpr::createGT(a2, num(0)); // same text, other variable
  Term BGt0 = XCmpExpr::createGT(bb, num(0));
  struct Case {
    char const *Name;
    Handle<XAssumption const> A, B;
    // The answer for both argument orders. Two false values mean that the assumptions count as
    // equal, as for a > 0 over two different variables named a. With kinds 4 and 3 the lower kind
    // comes first, although "a" sorts before "b".
    bool ABeforeB, BBeforeA;
  } Cases[] = {
      {"kind first", assume(BGt0, 0), assume(AGt0, 1), true, false},
      {"kind before text", assume(AGt0, 4), assume(BGt0, 3), false, true},
      {"then text", assume(AGt0, 2), assume(BGt0, 2), true, false},
      {"same kind and text", assume(AGt0, 3), assume(A2Gt0, 3), false, false},
      {"same object", assume(AGt0, 1), Handle<XAssumption const>(), false,
       false},
      {"empty term first", assume(Term(), 2), assume(AGt0, 2), true, false},
  };
  // A table entry cannot refer to its own A, so "same object" starts with an empty B that is
  // filled in here. The index is its position in the table: adding or moving a case before it
  // means changing the 4.
  Cases[4].B = Cases[4].A;
  XAssumption::CmpXAssumption Less;
  for (Case const &C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(Less(C.A, C.B), C.ABeforeB);
    EXPECT_EQ(Less(C.B, C.A), C.BBeforeA);
  }

  // A set keeps one assumption per kind and text, in kind-then-text order.
  std::set<Handle<XAssumption const>, XAssumption::CmpXAssumption> Set{
      assume(BGt0, 1), assume(AGt0, 1), assume(A2Gt0, 1), assume(BGt0, 0)};
  // Four assumptions go in and three remain: a2 > 0 of kind 1 has the same kind and text as a > 0
  // and is dropped. The text decides between a and b within kind 1, after the one of kind 0.
  std::string Order;
  for (Handle<XAssumption const> const &A : Set)
    Order += std::to_string(A->getAssType()) + " " +
             A->getTerm()->getStrExprFlattened(3, true) + "; ";
  EXPECT_EQ(Order, "0 (> b 0); 1 (> a 0); 1 (> b 0); ");
  EXPECT_TRUE(assume(AGt0, 3)->isHeapAssumption());
  EXPECT_TRUE(assume(AGt0, 4)->isHeapAssumption());
  EXPECT_FALSE(assume(AGt0, 2)->isHeapAssumption());
}

} // namespace
