//===- MemoryConstraintsTest.cpp - Limits given by memory contents --------===//

#include "FrontEndFixture.h"

#include "frontend/CollectMemoryConstraints1.h"
#include "frontend/CollectMemoryConstraints2.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"

#include "gtest/gtest.h"

#include <list>
#include <vector>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;
using Connector = LLVMXProgramCreator2::LLVMXConnector;

namespace {

char const *const LoopModule = R"(
define void @f(i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %inc, %header ]
  %inc = add i32 %i, 1
  %c = icmp slt i32 %inc, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)";

class MemoryConstraintsTest : public fetest::HeaderConnectorTest {
protected:
  MemoryConstraintsTest() : HeaderConnectorTest(LoopModule) {
    integer = creator.typeManager.getIntegerType();
    pointer =
        creator.typeManager.getPointerType(integer, creator.memoryManager);
    // Settled: defined everywhere. Moving: no defining location and not
    // defined everywhere.
    a = XVariable::create(pointer, true, "a");
    b = XVariable::create(pointer, true, "b");
    x = XVariable::create(integer, true, "x");
    n = XVariable::create(integer, true, "n");
    i = XVariable::create(integer, false, "i");
    j = XVariable::create(integer, false, "j");
    p = XVariable::create(pointer, false, "p");
    // As the translation makes it: a variable of the function's start.
    null = creator.startLocationCreator->getNullPointerVariable(pointer);
  }

  /// Base[Index], the memory behind pointer Base.
  Handle<XTerm const> element(Handle<XTerm const> Base,
                              Handle<XTerm const> Index) {
    auto const *Type = llvm::cast<XPointerType>(Base->getType());
    Handle<XTerm const> Deref(creator.memoryManager->getDerefFunction(Type));
    return XArrayAccess::create(Type->getPointee(),
                                XFunctionApp::create(Deref, Base), Index);
  }

  /// The limits the index view collects from Condition, as texts, keyed
  /// by the name of the constrained variable.
  std::vector<std::string> collect1(Handle<XTerm const> Condition) {
    Connector::CollectMemoryConstraints1 Visitor(&creator, connector.get());
    EXPECT_TRUE(Visitor.visitXTerm(Condition));
    return texts(Visitor.constraints);
  }

  std::vector<std::string> collect2(Handle<XTerm const> Condition) {
    Connector::CollectMemoryConstraints2 Visitor(&creator, connector.get());
    EXPECT_TRUE(Visitor.visitXTerm(Condition));
    return texts(Visitor.constraints);
  }

  static std::vector<std::string> texts(XConstrainedVariables const &C) {
    std::vector<std::string> Result;
    for (auto const &Entry : C)
      for (Handle<XTerm const> const &Limit : Entry.second) {
        auto const *App = llvm::cast<XFunctionApp>(Limit.get());
        std::string Text = Entry.first->getName(false, false) + ": " +
                           App->getFunction()->getName(false, false) + "(";
        for (unsigned K = 0; K < App->getNumArguments(); ++K)
          Text += (K ? ", " : "") +
                  App->getArguments()[K]->getStrExprFlattened(1, true);
        Result.push_back(Text + ")");
      }
    return Result;
  }

  XType const *integer;
  XType const *pointer;
  Handle<XVariable const> a, b, x, n, i, j, p, null;
};

TEST_F(MemoryConstraintsTest, IndexViewRecordsMovingIndices) {
  Handle<XTerm const> AI = element(a, i);
  Handle<XTerm const> Text1 = XCmpExpr::createNEQ(AI, x);
  std::vector<std::string> Found = collect1(Text1);
  ASSERT_EQ(1u, Found.size());
  std::string Expected = "i: Heap(x, " +
                         element(a, XVariable::create(integer, true, "?"))
                             ->getStrExprFlattened(1, true) +
                         ")";
  EXPECT_EQ(Expected, Found[0]);

  // The operator plays no part.
  EXPECT_EQ(Found, collect1(XCmpExpr::createEQ(AI, x)));

  // The same moving index on both sides: A from the right, B from the left.
  std::vector<std::string> Both =
      collect1(XCmpExpr::createEQ(element(a, i), element(b, i)));
  ASSERT_EQ(1u, Both.size());
  EXPECT_EQ("i: Heap(" +
                element(b, XVariable::create(integer, true, "?"))
                    ->getStrExprFlattened(1, true) +
                ", " +
                element(a, XVariable::create(integer, true, "?"))
                    ->getStrExprFlattened(1, true) +
                ")",
            Both[0]);
}

TEST_F(MemoryConstraintsTest, IndexViewRecordsNothingWithoutOneMovingRead) {
  Handle<XVariable const> G = XVariable::create(
      creator.typeManager.getFunctionType(creator.typeManager.getBooleanType(),
                                          integer, false),
      true, "g");
  Handle<XTerm const> const Conditions[] = {
      // Two settled sides.
      XCmpExpr::createLT(x, n),
      // A moving variable outside memory makes its side unusable.
      XCmpExpr::createLT(i, x),
      // Two different moving reads.
      XCmpExpr::createEQ(element(a, i), element(a, j)),
      // Two moving variables in one read.
      XCmpExpr::createEQ(element(a, XACExpr::createSum(integer, i, j)), x),
      // Comparisons inside an application are not visited.
      XFunctionApp::create(G, XCmpExpr::createEQ(element(a, i), x)),
  };
  for (Handle<XTerm const> const &Condition : Conditions)
    EXPECT_TRUE(collect1(Condition).empty())
        << Condition->getStrExprFlattened(1, true);
}

TEST_F(MemoryConstraintsTest, IndexViewKeysMovingPointersByTheirIntegers) {
  getMirzelConfig()->prettyPrinted = 1;
  // *p == x with p moving: p stands under a dereference.
  std::vector<std::string> Found =
      collect1(XCmpExpr::createEQ(element(p, XIntConstant::create(0)), x));
  ASSERT_EQ(1u, Found.size());
  EXPECT_EQ(0u, Found[0].find("p_intAtUnkownLocation: Heap(x, ")) << Found[0];
}

TEST_F(MemoryConstraintsTest, DepthViewRecordsMovingPointers) {
  Handle<XTerm const> Comparison = XCmpExpr::createNEQ(p, null);
  std::vector<std::string> Expected{"p_depthAtUnkownLocation: Heap(" +
                                    null->getStrExprFlattened(1, true) +
                                    ", ?)"};
  EXPECT_EQ(Expected, collect2(Comparison));
  // Through negations and reads, not through conjunctions or arithmetic.
  EXPECT_EQ(Expected, collect2(XNot::create(
                          creator.typeManager.getBooleanType(), Comparison)));
  EXPECT_TRUE(collect2(XACIExpr::create(creator.typeManager.getBooleanType(),
                                        XACIExpr::AND, Comparison,
                                        XCmpExpr::createLT(x, n)))
                  .empty());
  // The index view does not take a pointer compared outside memory.
  EXPECT_TRUE(collect1(Comparison).empty());
  // A non-pointer moving variable makes the side unusable here too.
  EXPECT_TRUE(collect2(XCmpExpr::createLT(i, x)).empty());
}

} // namespace
