//===- SubstitutionCreationTest.cpp - Substitutions of a connection -------===//

#include "FrontEndFixture.h"

#include "frontend/LLVMXConnectionManager.h"
#include "frontend/LLVMXConnector.h"
#include "frontend/LLVMXControlLocationCreator.h"
#include "frontend/LLVMXPathTranslator.h"

#include "library/program/XProgram.h"

#include "llvm/IR/Instructions.h"

#include "gtest/gtest.h"

#include <map>
#include <string>

using namespace mirzel;
using namespace mirzel::library;
using mirzel::LLVMInterface::LLVMXProgramCreator2;
using Connector = LLVMXProgramCreator2::LLVMXConnector;
using Translator = LLVMXProgramCreator2::LLVMXPathTranslator;

namespace {

// A loop whose header is its own latch: the connection from the header to
// itself has one path, along the back edge. It moves an integer and a
// pointer.
char const *const SelfLoopModule = R"(
define void @f(i32* %a, i32 %n) {
entry:
  br label %header
header:
  %i = phi i32 [ 0, %entry ], [ %inc, %header ]
  %p = phi i32* [ %a, %entry ], [ %next, %header ]
  %inc = add i32 %i, 1
  %next = getelementptr i32, i32* %p, i64 1
  %c = icmp slt i32 %inc, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)";

/// The substitution's bindings as texts by variable name.
std::map<std::string, std::string> bindings(Handle<XSubstitution const> S) {
  std::map<std::string, std::string> Result;
  for (auto const &Binding : *S)
    Result[Binding.first->getName(false, false)] =
        Binding.second->getStrExprFlattened(1, true);
  return Result;
}

class SubstitutionCreationTest : public fetest::HeaderConnectorTest {
protected:
  SubstitutionCreationTest() : HeaderConnectorTest(SelfLoopModule) {}

  llvm::PHINode const *phi(char const *Name) {
    for (llvm::PHINode const &Phi : headerBlock->phis())
      if (Phi.getName() == Name)
        return &Phi;
    return nullptr;
  }

  /// The self-connection with its one path: the start translator extended
  /// along the back edge, as the enumeration makes it.
  Handle<Connector::LLVMXConnectionManager> connectToItself() {
    Handle<Connector::LLVMXConnectionManager> Manager =
        connector->connect(header, false);
    for (llvm::PHINode const &Phi : headerBlock->phis())
      Manager->phiNodes.insert(&Phi);
    Handle<Translator> Start = *connector->startTranslators.begin();
    backEdge = Handle<Translator>(
        new Translator(&creator, headerBlock, Start, Start->getMemoryState(),
                       connector.get(), nullptr, false));
    backEdge->_updateMemoryState();
    connector->translatorsByBlock[headerBlock].insert(backEdge);
    return Manager;
  }

  Handle<Translator> backEdge;
};

TEST_F(SubstitutionCreationTest, SelfConnectionBindsPhisAndPointerShadows) {
  getMirzelConfig()->prettyPrinted = 1;
  Handle<Connector::LLVMXConnectionManager> Manager = connectToItself();
  connector->computeSubstitutions();

  ASSERT_EQ(1u, Manager->translators.size());
  EXPECT_EQ(backEdge, *Manager->translators.begin());
  Handle<XSubstitution> S = Manager->getSubstitution(backEdge);
  ASSERT_TRUE(S);

  Handle<XVariable const> I = header->registerAndGetVariable(phi("i"), false);
  Handle<XVariable const> P = header->registerAndGetVariable(phi("p"), false);
  Handle<XTerm const> PInt = connector->replacePointersByIntegers(P);
  Handle<XTerm const> PHeap = connector->replacePointersByHeapDepth(P);
  XType const *Integer = creator.typeManager.getIntegerType();

  // i takes i + 1, not i's own variable.
  EXPECT_EQ(0, S->map(I)->compare(
                   XACExpr::createSum(Integer, I, XIntConstant::create(1))));
  // The pointer φ gives three bindings: itself, its integer shadow (the
  // address moves by one element) and its heap depth.
  ASSERT_TRUE(S->map(P));
  EXPECT_TRUE(llvm::isa<XGetElementPtr>(S->map(P).get()));
  ASSERT_TRUE(S->map(Handle<XVariable const>(PInt)));
  EXPECT_EQ(0, S->map(Handle<XVariable const>(PInt))
                   ->compare(XACExpr::createSum(Integer, PInt,
                                                XIntConstant::create(1))));
  ASSERT_TRUE(S->map(Handle<XVariable const>(PHeap)));
  EXPECT_EQ(Integer, S->map(Handle<XVariable const>(PHeap))->getType());
  EXPECT_EQ(4u, S->size());
  EXPECT_EQ("p_int", PInt->getStrExprFlattened(1, true));
  EXPECT_EQ("p_heap", PHeap->getStrExprFlattened(1, true));

  // Registered at the header as coming from the header.
  XControlLocation const *Location = header->location;
  auto const &Incoming = Location->incomingSubstitutions.at(Location);
  ASSERT_EQ(1u, Incoming.size());
  EXPECT_EQ(Handle<XSubstitution const>(S), *Incoming.begin());

  // No substitution for a translator of no path while the target has
  // variables.
  EXPECT_FALSE(Manager->getSubstitution(*connector->startTranslators.begin()));
}

TEST_F(SubstitutionCreationTest, SwitchesLeaveOutShadowsAndRenewLocals) {
  getMirzelConfig()->disableSVA = true;
  getMirzelConfig()->updateLocalVariables = true;
  Handle<XVariable const> Local =
      creator.getLocalVariable(frontEnd.instruction("inc"));
  ASSERT_TRUE(header->location->localVariables.count(Local));

  Handle<Connector::LLVMXConnectionManager> Manager = connectToItself();
  connector->computeSubstitutions();
  Handle<XSubstitution> S = Manager->getSubstitution(backEdge);
  ASSERT_TRUE(S);

  std::map<std::string, std::string> Found = bindings(S);
  // The two φ-nodes and the local variable; no shadows.
  EXPECT_EQ(3u, Found.size());
  std::string LocalName = Local->getName(false, false);
  ASSERT_TRUE(Found.count(LocalName));
  EXPECT_EQ(LocalName + ".loc", Found[LocalName]);
  // Each path gets a new variable.
  EXPECT_NE(Handle<XTerm const>(Local), S->map(Local));
}

TEST_F(SubstitutionCreationTest, TargetWithoutVariablesGetsOneLocalCopy) {
  Handle<Connector::LLVMXConnectionManager> Manager =
      connector->connect(header, false);
  Handle<XVariable const> Local =
      creator.getLocalVariable(frontEnd.instruction("inc"));
  ASSERT_TRUE(header->location->variables.empty());

  Handle<Translator> T = *connector->startTranslators.begin();
  Handle<XSubstitution> S = Manager->getSubstitution(T);
  ASSERT_TRUE(S);
  EXPECT_EQ(S, Manager->getSubstitution(T));
  ASSERT_EQ(1u, S->size());
  auto const *Copy = llvm::dyn_cast<XVariable>(S->map(Local).get());
  ASSERT_TRUE(Copy);
  EXPECT_NE(Local.get(), Copy);
  EXPECT_EQ(Local->getName(false, false), Copy->getName(false, false));
  EXPECT_EQ(
      1u, header->location->incomingSubstitutions.at(header->location).size());
}

} // namespace

namespace {

// A list walk that follows two links per iteration.
char const *const ListModule = R"(
%struct.node = type { %struct.node*, i32 }

define i32 @skipTwo(%struct.node* %l) {
entry:
  br label %while.cond
while.cond:
  %l.addr.0 = phi %struct.node* [ %l, %entry ], [ %1, %while.body ]
  %n.0 = phi i32 [ 0, %entry ], [ %inc, %while.body ]
  %cmp = icmp ne %struct.node* %l.addr.0, null
  br i1 %cmp, label %while.body, label %while.end
while.body:
  %next = getelementptr inbounds %struct.node, %struct.node* %l.addr.0, i32 0, i32 0
  %0 = load %struct.node*, %struct.node** %next, align 8
  %next1 = getelementptr inbounds %struct.node, %struct.node* %0, i32 0, i32 0
  %1 = load %struct.node*, %struct.node** %next1, align 8
  %inc = add nsw i32 %n.0, 1
  br label %while.cond
while.end:
  ret i32 %n.0
}
)";

/// The program computation as the pipeline runs it for a whole function:
/// paths from the entry to the loop header and around the loop.
TEST(SubstitutionPipelineTest, SelfConnectionFollowsTwoLinks) {
  fetest::ParsedModule Parsed(ListModule);
  getMirzelConfig()->prettyPrinted = 1;
  getMirzelConfig()->disableDS = false;
  fetest::FrontEnd FrontEnd(*Parsed.module, "skipTwo");
  LLVMXProgramCreator2 &Creator = *FrontEnd.creator;
  llvm::BasicBlock const *Entry = FrontEnd.block("entry");
  llvm::BasicBlock const *Header = FrontEnd.block("while.cond");
  Creator.addPaths(Entry, Header);
  Creator.addPaths(Header, Header);
  Creator.computeXProgram();

  XControlLocation const *Location = Creator.getXControlLocation(Header);
  ASSERT_TRUE(Location);
  auto Incoming = Location->incomingSubstitutions.find(Location);
  ASSERT_NE(Location->incomingSubstitutions.end(), Incoming);
  ASSERT_EQ(1u, Incoming->second.size());
  std::map<std::string, std::string> Found =
      bindings(*Incoming->second.begin());

  // The pointer φ takes the node two links on; its heap depth grows by
  // the two dereferences; its integer shadow is the read pointer's address,
  // which only a cast can give.
  EXPECT_EQ("(select *(select *l.addr.0 0) 0)", Found["l.addr.0"]);
  EXPECT_EQ("(+ l.addr.0_heap 2 )", Found["l.addr.0_heap"]);
  EXPECT_EQ("(cast (select *(select *l.addr.0 0) 0) from Pointer to Integer)",
            Found["l.addr.0_int"]);

  // The path from the entry starts the walk at the list's head.
  XControlLocation const *Start = Creator.getXControlLocation(Entry);
  ASSERT_EQ(1u, Location->incomingSubstitutions.at(Start).size());
  Handle<XSubstitution const> First =
      *Location->incomingSubstitutions.at(Start).begin();
  std::map<std::string, std::string> Initial = bindings(First);
  EXPECT_EQ("l", Initial["l.addr.0"]);
  EXPECT_EQ("l_int", Initial["l.addr.0_int"]);
  EXPECT_EQ("l_heap", Initial["l.addr.0_heap"]);
}

} // namespace

namespace {

// A loop that counts in memory, with the header as its own latch; the sum
// does not wrap, so a read of the memory gives it back.
char const *const MemoryModule = R"(
define void @bump(i32* %a, i32 %n) {
entry:
  br label %header
header:
  %v = load i32, i32* %a
  %w = add nsw i32 %v, 2
  store i32 %w, i32* %a
  %c = icmp slt i32 %w, %n
  br i1 %c, label %header, label %exit
exit:
  ret void
}
)";

/// The memory-location variable of *a at the header takes the value the
/// path stores, read through to the variable itself: no loaded term is
/// left in the binding.
TEST(SubstitutionMemoryTest, MemoryLocationVariablesTakeTheStoredValue) {
  fetest::ParsedModule Parsed(MemoryModule);
  fetest::declareSignedMemory(*Parsed.module);
  auto Metadata = fetest::collectMetadata(*Parsed.module);
  getMirzelConfig()->disableDS = false;
  // Slicing follows a load to the stores it depends on only while it
  // preprocesses; otherwise the load would read an unknown value.
  getMirzelConfig()->preprocessingForSlicing = true;
  fetest::FrontEnd FrontEnd(*Parsed.module, "bump", Metadata.get());
  LLVMXProgramCreator2 &Creator = *FrontEnd.creator;
  llvm::BasicBlock const *Block = FrontEnd.block("header");
  auto Header = Creator.registerAndGetXControlLocationCreator(Block);
  Connector K(&Creator, Header);
  Handle<Connector::LLVMXConnectionManager> Manager = K.connect(Header, false);

  // What slicing decides for this loop: the load and the store it depends
  // on are relevant.
  llvm::Instruction const *Load = &Block->front();
  llvm::Instruction const *Store = Load->getNextNode()->getNextNode();
  ASSERT_TRUE(llvm::isa<llvm::StoreInst>(Store));
  K.relevant.relevantInstructions.insert(Load);
  K.relevant.relevantInstructions.insert(Store);
  K.relevant.memoryDependencies[Load].insert(Store);
  Handle<Translator> Start = *K.startTranslators.begin();
  Start->statesBeforeInstructions.clear();
  Start->_updateMemoryState();
  Header->registerMemoryLocationVariables();
  ASSERT_EQ(1u, Header->memoryLocationVariables.size());
  Handle<XVariable const> A = Header->memoryLocationVariables.begin()->second;

  Handle<Translator> BackEdge(new Translator(
      &Creator, Block, Start, Start->getMemoryState(), &K, nullptr, false));
  BackEdge->_updateMemoryState();
  K.translatorsByBlock[Block].insert(BackEdge);
  K.computeSubstitutions();

  Handle<XSubstitution> S = Manager->getSubstitution(BackEdge);
  ASSERT_TRUE(S);
  Handle<XTerm const> Value = S->map(A);
  ASSERT_TRUE(Value);
  EXPECT_EQ(
      0, Value->compare(XACExpr::createSum(Creator.typeManager.getIntegerType(),
                                           A, XIntConstant::create(2))))
      << Value->getStrExprFlattened(1, true);
}

} // namespace
