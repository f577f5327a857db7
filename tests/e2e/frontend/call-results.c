// With functions modelled a call is an application of its callee, one value
// for the same arguments. Where the callee may read memory that the
// function changes (a store, a call, before the loop or in it) the call may
// give another value each time, so the loops below that it limits fail
// instead of being bounded by the value on entry. So may a callee that, at
// any depth, reads a volatile or an atomic object, which a signal handler or
// another thread may change between two calls, whatever the function
// writes. A callee that reads no memory, or ordinary memory nothing here
// writes, keeps its application (the other methods, without their
// fallbacks, bound neither such loop).
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zEnableFunctions %t.bc | FileCheck %s --check-prefixes=CHECK,KEPT,WHOLE
// RUN: %mirzel -zEnableFunctions -zExpressBoundsAtSCCHeader %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,KEPT
// RUN: %mirzel_test -zEnableFunctions %dataflow_method %own_bounds %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,WHOLE
// RUN: %mirzel_test -zEnableFunctions %update_chain_method %own_bounds -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s

int glimit;
static int get(void) { return glimit; }
static void bump(void) { glimit += 100; }
static int get_at(int *p) { return *p; }
static void bump_at(int *p) { *p += 100; }
static int twice(int k) { return 2 * k; }
static int relay(void) { return get(); }

int raised_in_loop(void) {
  int i;
  for (i = 0; i < get(); i++)
    if (i == 0)
      glimit += 100;
  return i;
}
// CHECK-LABEL: Function raised_in_loop
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int bumped_in_loop(void) {
  int i;
  for (i = 0; i < get(); i++)
    if (i == 0)
      bump();
  return i;
}
// CHECK-LABEL: Function bumped_in_loop
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int bumped_through_pointer(int *p) {
  int i;
  for (i = 0; i < get_at(p); i++)
    if (i == 0)
      bump_at(p);
  return i;
}
// CHECK-LABEL: Function bumped_through_pointer
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// The read is one call further away.
int relayed(void) {
  int i;
  for (i = 0; i < relay(); i++)
    if (i == 0)
      bump();
  return i;
}
// CHECK-LABEL: Function relayed
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// Over whole functions the limit is not the one on entry.
int bumped_before(void) {
  int i;
  bump();
  for (i = 0; i < get(); i++)
    ;
  return i;
}
// WHOLE-LABEL: Function bumped_before
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  {{.*}}FAILED{{.*}}

int pure_limit(int n) {
  int i;
  for (i = 0; i < twice(n); i++)
    ;
  return i;
}
// KEPT-LABEL: Function pure_limit
// KEPT:       line {{[0-9]+}} / {{[0-9]+}}
// KEPT-NEXT:  twice(n)

int unchanged_limit(void) {
  int i;
  for (i = 0; i < get(); i++)
    ;
  return i;
}
// KEPT-LABEL: Function unchanged_limit
// KEPT:       line {{[0-9]+}} / {{[0-9]+}}
// KEPT-NEXT:  get()

volatile int level;
_Atomic int shared;
static int read_level(void) { return level; }
static int relay_level(void) { return read_level(); }
static int read_shared(void) { return shared; }
static int descend(int k) { return k > 0 ? descend(k - 1) : level; }

// While the level stays put the two loops together run 100000000 times; a
// handler that changes it in between makes them run longer.
int rise_then_fall(void) {
  int i, j;
  for (i = 0; i < read_level(); i++)
    ;
  for (j = 0; j < 100000000 - read_level(); j++)
    ;
  return i + j;
}
// CHECK-LABEL: Function rise_then_fall
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// The volatile read two calls away, at the end of a recursion, and an
// atomic read.
int relayed_level(void) {
  int i;
  for (i = 0; i < relay_level(); i++)
    ;
  return i;
}
// CHECK-LABEL: Function relayed_level
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int descended_level(int k) {
  int i;
  for (i = 0; i < descend(k); i++)
    ;
  return i;
}
// CHECK-LABEL: Function descended_level
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int shared_limit(void) {
  int i;
  for (i = 0; i < read_shared(); i++)
    ;
  return i;
}
// CHECK-LABEL: Function shared_limit
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}
