// Atomic operations write an unknown value to what they may point to, and a
// volatile object, or one read by an atomic load of any ordering, may change
// between two reads (a signal handler or another thread writes it): a loop
// whose limit such a write may change inside it, directly or in a callee, or
// whose limit is volatile or loaded atomically, fails; a limit read after an
// atomic operation before the loop is the value read there, never the memory
// on entry.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc | FileCheck %s
// RUN: %mirzel -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel_test %dataflow_method %t.bc | FileCheck %s
// RUN: %mirzel_test %dataflow_method %own_bounds %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s

int g = 3;
void add_in_loop(int n) {
  for (int i = 0; i < g; i++)
    if (i == 0)
      __sync_fetch_and_add(&g, n);
}
// CHECK-LABEL: Function add_in_loop
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int h = 3;
static void add(int v) { __atomic_fetch_add(&h, v, __ATOMIC_SEQ_CST); }
void callee_adds(int n) {
  for (int i = 0; i < h; i++)
    if (i == 0)
      add(n);
}
// CHECK-LABEL: Function callee_adds
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

volatile int lim;
void volatile_limit(void) {
  for (int i = 0; i < lim; i++)
    ;
}
// CHECK-LABEL: Function volatile_limit
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int k;
void exchange_before(int n) {
  __sync_lock_test_and_set(&k, n);
  for (int i = 0; i < k; i++)
    ;
}
// CHECK-LABEL: Function exchange_before
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}k_{{[0-9]+}}{{.*}}

// A signal handler may raise the level while the loop runs.
_Atomic int level;
int atomic_limit(void) {
  int i;
  for (i = 0; i < __c11_atomic_load(&level, __ATOMIC_SEQ_CST); i++)
    ;
  return i;
}
// CHECK-LABEL: Function atomic_limit
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// Whatever the ordering, and also in an inner loop.
int relaxed;
int relaxed_limit(int n) {
  int c = 0;
  for (int o = 0; o < n; o++)
    for (int i = 0; i < __atomic_load_n(&relaxed, __ATOMIC_RELAXED); i++)
      c++;
  return c;
}
// CHECK-LABEL: Function relaxed_limit
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// A plain read of the same kind of memory keeps its bound.
int plain;
int plain_limit(void) {
  int i;
  for (i = 0; i < plain; i++)
    ;
  return i;
}
// CHECK-LABEL: Function plain_limit
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}plain{{.*}}
