//===- Z3CallTimeLimitTest.cpp - The watchdog of bounded Z3 calls ---------===//

#include "library/solver/Z3CallTimeLimit.h"

#include <gtest/gtest.h>
#include <z3.h>

#include <chrono>
#include <ctime>
#include <thread>

using namespace mirzel::library;

namespace {

using Clock = std::chrono::steady_clock;

/// A context of its own (ASTs without reference counting) with a solver.
class Z3CallTimeLimitTest : public ::testing::Test {
public:
  void SetUp() override {
    Z3_config config = Z3_mk_config();
    context = Z3_mk_context(config);
    Z3_del_config(config);
    Z3_set_error_handler(context, [](Z3_context, Z3_error_code) { ++errors; });
    errors = 0;
    solver = Z3_mk_solver(context);
    Z3_solver_inc_ref(context, solver);
    integer = Z3_mk_int_sort(context);
    x = Z3_mk_const(context, Z3_mk_string_symbol(context, "x"), integer);
  }
  void TearDown() override {
    Z3_solver_dec_ref(context, solver);
    Z3_del_context(context);
  }

  Z3_ast num(int value) { return Z3_mk_int(context, value, integer); }

  /// x > 5 and x < 3 on a level of their own: unsat when the context works.
  Z3_lbool contradiction() {
    Z3_solver_push(context, solver);
    Z3_solver_assert(context, solver, Z3_mk_gt(context, x, num(5)));
    Z3_solver_assert(context, solver, Z3_mk_lt(context, x, num(3)));
    Z3_lbool answer = Z3_solver_check(context, solver);
    Z3_solver_pop(context, solver, 1);
    return answer;
  }

  /// Positive a, b, c with a^3 + b^3 = c^3: Z3 searches for long.
  void assertCubes() {
    auto named = [&](char const *name) {
      return Z3_mk_const(context, Z3_mk_string_symbol(context, name), integer);
    };
    auto cube = [&](Z3_ast v) {
      Z3_ast factors[] = {v, v, v};
      return Z3_mk_mul(context, 3, factors);
    };
    Z3_ast a = named("a"), b = named("b"), c = named("c");
    Z3_ast cubes[] = {cube(a), cube(b)};
    Z3_solver_assert(context, solver,
                     Z3_mk_eq(context, Z3_mk_add(context, 2, cubes), cube(c)));
    for (Z3_ast v : {a, b, c})
      Z3_solver_assert(context, solver, Z3_mk_gt(context, v, num(0)));
  }

  static unsigned errors;
  Z3_context context;
  Z3_solver solver;
  Z3_sort integer;
  Z3_ast x;
};

unsigned Z3CallTimeLimitTest::errors = 0;

TEST_F(Z3CallTimeLimitTest, CallsWithinTheLimitAreLeftAlone) {
  for (int i = 0; i < 200; ++i) {
    Z3CallTimeLimit bound(context, 1000);
    ASSERT_EQ(Z3_L_FALSE, contradiction());
    ASSERT_FALSE(bound.finish());
  }
  // Without a limit nothing is watched.
  Z3CallTimeLimit none(context, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(none.finish());
  EXPECT_EQ(0u, errors);
}

TEST_F(Z3CallTimeLimitTest, AnOverrunningCallIsInterruptedInTime) {
  // A bound far off first, held until the watchdog sleeps until its
  // deadline: it must wake for the nearer one of the next call.
  {
    Z3CallTimeLimit far(context, 20000);
    ASSERT_EQ(Z3_L_FALSE, contradiction());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  Z3_solver_push(context, solver);
  assertCubes();
  Clock::time_point start = Clock::now();
  Z3CallTimeLimit bound(context, 50);
  Z3_lbool answer = Z3_solver_check(context, solver);
  bool interrupted = bound.finish();
  Z3_solver_pop(context, solver, 1);
  if (!interrupted)
    GTEST_SKIP() << "Z3 answered within the limit";
  EXPECT_EQ(Z3_L_UNDEF, answer);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  // The context decides again.
  EXPECT_EQ(Z3_L_FALSE, contradiction());
  EXPECT_EQ(0u, errors);
}

TEST_F(Z3CallTimeLimitTest, AnInterruptAfterTheCallDoesNotReachTheNext) {
  // The limit runs out when the call has returned (here: before any call):
  // the interrupt finds no call, and Z3 would keep it for the next push and
  // check, which would then answer sat.
  Z3CallTimeLimit bound(context, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(bound.finish());
  EXPECT_EQ(Z3_L_FALSE, contradiction());
  EXPECT_EQ(0u, errors);
}

TEST_F(Z3CallTimeLimitTest, TheAnalysisDeadlineEndsACallInProgress) {
  Z3_solver_push(context, solver);
  assertCubes();
  Clock::time_point start = Clock::now();
  Z3_lbool answer;
  bool interrupted;
  {
    // A limit of one second that started a second ago: it runs out within
    // the next second, while the call runs without a limit of its own.
    Z3AnalysisDeadline deadline(static_cast<long>(std::time(nullptr)) - 1, 1);
    Z3CallTimeLimit bound(context, 0);
    answer = Z3_solver_check(context, solver);
    interrupted = bound.finish();
    EXPECT_TRUE(Z3CallTimeLimit::analysisTimeIsUp());
  }
  Z3_solver_pop(context, solver, 1);
  // The analysis is over: its deadline bounds nothing any more.
  EXPECT_FALSE(Z3CallTimeLimit::analysisTimeIsUp());
  if (!interrupted)
    GTEST_SKIP() << "Z3 answered before the deadline";
  EXPECT_EQ(Z3_L_UNDEF, answer);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(Z3_L_FALSE, contradiction());
  {
    // No limit at all (0 seconds): nothing is watched.
    Z3AnalysisDeadline none(static_cast<long>(std::time(nullptr)) - 10, 0);
    EXPECT_FALSE(Z3CallTimeLimit::analysisTimeIsUp());
    Z3CallTimeLimit bound(context, 0);
    EXPECT_EQ(Z3_L_FALSE, contradiction());
    EXPECT_FALSE(bound.finish());
  }
  EXPECT_EQ(0u, errors);
}

} // namespace
