// A call that returns twice (setjmp and the like) comes back again each time
// control jumps to it, along no edge of the control-flow graph: the loops
// after it may be entered, and those around or before it left and entered
// again, more often than their paths say. Every loop of a function that makes
// such a call fails with that reason, under every method and mode, and so
// does its total. Calls are recognised by LLVM's returns_twice mark, on the
// call or on the callee's declaration, and the setjmp family by name.
// Such a function's paths are made only where an option prints them.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel -zPrintFunctionBound -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel_test -zPrintFunctionBound %dataflow_method %t.bc | FileCheck %s
// RUN: %mirzel_test -zPrintFunctionBound %dataflow_method %own_bounds %t.bc | FileCheck %s
// RUN: %mirzel_test -zPrintFunctionBound %update_chain_method %t.bc | FileCheck %s
// RUN: %mirzel_test -zPrintFunctionBound %update_chain_method -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel -zPrintFunctionBound -zEnableFunctions %t.bc | FileCheck %s
// RUN: %mirzel_test -zPrintFunctionBound --set printNumberOfPaths=true %t.bc | FileCheck --check-prefix=PATHS %s

#include <setjmp.h>

static jmp_buf env;
static int rounds;

static void leave(void) { longjmp(env, 1); }

// setjmp returns again after each leave(): the loop is entered 4 times.
int reentered(int n) {
  int i;
  rounds = 0;
  setjmp(env);
  rounds++;
  for (i = 0; i < n; i++)
    ;
  if (rounds < 4)
    leave();
  return rounds;
}
// CHECK-LABEL: Function reentered
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: control may come back through setjmp or the like)
// CHECK:       Total Bound: {{.*}}FAILED
// PATHS-LABEL: Function reentered
// PATHS:       paths of loop line {{[0-9]+}} / {{[0-9]+}}: 1
// PATHS:       {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})

// A call inside the loop leaves it on its last pass, 3 times.
int left_from_inside(int n) {
  int i;
  rounds = 0;
  setjmp(env);
  rounds++;
  for (i = 0; i < n; i++)
    if (i == n - 1 && rounds < 4)
      leave();
  return rounds;
}
// CHECK-LABEL: Function left_from_inside
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// In the first pass of the outer loop the inner loop is entered 4 times,
// all within one entry into the nest: both loops fail.
int reentered_inner(int m, int n) {
  int o, i;
  rounds = 0;
  for (o = 0; o < m; o++) {
    setjmp(env);
    rounds++;
    for (i = 0; i < n; i++)
      ;
    if (rounds < 4)
      leave();
  }
  return rounds;
}
// CHECK-LABEL: Function reentered_inner
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK-NEXT:  line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// Every loop of such a function fails, a loop before the call as well:
// the rule asks only whether the function makes such a call.
int loop_before(int n) {
  int i, s = 0;
  for (i = 0; i < n; i++)
    s++;
  if (sigsetjmp(env, 0))
    return s;
  for (i = 0; i < n; i++)
    s++;
  return s;
}
// CHECK-LABEL: Function loop_before
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// Declared here without the mark, which clang gives to neither: known by
// name, with leading underscores or without.
int qsetjmp(void *);
int __vfork(void);
int saved(int n, void *p) {
  int i;
  qsetjmp(p);
  for (i = 0; i < n; i++)
    ;
  return i;
}
// CHECK-LABEL: Function saved
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

int forked(int n) {
  int i;
  __vfork();
  for (i = 0; i < n; i++)
    ;
  return i;
}
// CHECK-LABEL: Function forked
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// A name of no family, marked returns_twice on its declaration.
__attribute__((returns_twice)) int checkpoint(void);
int marked(int n) {
  int i;
  checkpoint();
  for (i = 0; i < n; i++)
    ;
  return i;
}
// CHECK-LABEL: Function marked
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// __builtin_setjmp, an intrinsic LLVM does not mark.
static void *frame[5];
int builtin(int n) {
  int i;
  __builtin_setjmp(frame);
  for (i = 0; i < n; i++)
    ;
  return i;
}
// CHECK-LABEL: Function builtin
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}} ( CallReturnsTwice: {{.*}})
// CHECK:       Total Bound: {{.*}}FAILED

// A function without such a call keeps its bound beside them.
int plain(int n) {
  int i;
  for (i = 0; i < n; i++)
    ;
  return i;
}
// CHECK-LABEL: Function plain
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}n{{.*}}
// CHECK:       Total Bound: {{.*}}n
