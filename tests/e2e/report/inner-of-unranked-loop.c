int nondet(void);
static int floor_of_drain;
static void add_long(long *p, long d) { *p += d; }

void set_floor(int s) { floor_of_drain = s; }

// The drain at line 29 takes a0 down from 1 + 2n. The loop around it has
// no ranking function (the call may change its limit), and the data-flow
// and update-chain methods, counting the drain over that loop's passes,
// missed the raises of the loops before it and printed 2. An inner loop of
// a loop without a ranking function gets no bound of theirs; its own
// failures stay its own.
long drain_in_unranked(int n) {
  if (n < -1000000 || n > 1000000)
    return 0;
  long a0 = 0;
  int a1 = 0;
  long a2 = 0;
  long v0 = n;
  for (int i1 = 0; i1 < 1; i1++) {
    a0 += 1;
    for (long i3 = 0; i3 < v0; i3++) {
      a1 += 2;
      for (; a1 > 0; a1--) {
        a0 += 1;
      }
    }
    while (a0 >= floor_of_drain) {
      for (; a0 > 0; a0--) {
        add_long(&a2, 0);
        for (; a2 > 0; a2--) {
          if (nondet()) {
          }
        }
      }
      a0--;
    }
  }
  return a0 + a1 + a2 + v0;
}

// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o d.bc
// RUN: %mirzel_test %dataflow_method %own_bounds d.bc:drain_in_unranked: | FileCheck %s --match-full-lines
// RUN: %mirzel_test %dataflow_method %own_bounds -zExpressBoundsAtSCCHeader d.bc:drain_in_unranked: | FileCheck %s --match-full-lines
// RUN: %mirzel_test %update_chain_method d.bc:drain_in_unranked: | FileCheck %s --match-full-lines
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader d.bc:drain_in_unranked: | FileCheck %s --match-full-lines
// CHECK:      {{ *}}line 28 / 28
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-NEXT: {{ *}}line 29 / 29
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( {{[A-Za-z]+}})
// CHECK-NEXT: {{ *}}line 31 / 31
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
