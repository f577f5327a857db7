/* The outer loop returns to its header once more than the inner one counts:
   the pass that finds the flag clear returns too. Only the next visit of
   the outer step would show the flag fall, and no proof reads it. */
void flag_rounds(int n) {
  int flag = 1;
  while (flag > 0) {
    flag = 0;
    while (n > 0) {
      n--;
      flag = 1;
    }
  }
}

/* Two steps together take q down by 2, yet one step may raise it: the bound
   counts two steps per unit. */
void two_steps(int q, int z) {
  while (q > 0) {
    q = q + z - 1;
    z = -z;
  }
}

/* The first inner loop makes y grow and the second runs y times; the y that
   the second loop reads has no value on entry. */
void grow_then_walk(int n, int k) {
  int y = 0;
  for (int i = 0; i < n; i++) {
    for (int a = 0; a < k; a++)
      y++;
    for (int b = 0; b < y; b++) {
    }
  }
}

// The update-chain method over the whole function, where no other method
// stands in for a loop it cannot bound: a level counts its single steps, so
// a change over two steps counts as such; a bound over a loop's own variable
// names nothing on entry; an inner loop of a loop without a ranking function
// gets no bound, as the passes that enter it are not counted.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc > %t.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < %t.out
// CHECK-LABEL: Function flag_rounds
// CHECK-EMPTY:
// CHECK-NEXT:    line 6 / 6
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-NEXT:      line 8 / 8
// CHECK-NEXT:      {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( BoundDependsOnUnboundTransition)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// CHECK-LABEL: Function two_steps
// CHECK-EMPTY:
// CHECK-NEXT:    line 18 / 18
// CHECK-NEXT:    1 + max(0, (-1 + q × 2 + z × 2), q × 2)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, (-1 + q × 2 + z × 2), q × 2)
// CHECK-LABEL: Function grow_then_walk
// CHECK-EMPTY:
// CHECK-NEXT:    line 28 / 28
// CHECK-NEXT:    1 + max(n, 0)
// CHECK-NEXT:      line 29 / 29
// CHECK-NEXT:      max(k, 0) × max(n, 0)
// CHECK-NEXT:      line 31 / 31
// CHECK-NEXT:      {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( UnboundLocalVariable)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
