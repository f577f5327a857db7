/* The outer loop returns to its header once more than the inner one counts:
   the pass that finds the flag clear returns too. The proof reads the flag
   on the next visit of the outer step. */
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

/* Two steps together take q down by 2, yet one step may raise it. */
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
// a proof that read a step in the light of the next one (or of two at once)
// bounds nothing; a bound over a loop's own variable names nothing on entry.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc > %t.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < %t.out
// CHECK-LABEL: Function flag_rounds
// CHECK-EMPTY:
// CHECK-NEXT:    line 6 / 6
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( PotentialBoundLoops)
// CHECK-NEXT:      line 8 / 8
// CHECK-NEXT:      max(n, 0)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// CHECK-LABEL: Function two_steps
// CHECK-EMPTY:
// CHECK-NEXT:    line 17 / 17
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( PotentialBoundLoops)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// CHECK-LABEL: Function grow_then_walk
// CHECK-EMPTY:
// CHECK-NEXT:    line 27 / 27
// CHECK-NEXT:    1 + max(n, 0)
// CHECK-NEXT:      line 28 / 28
// CHECK-NEXT:      max(k, 0) × max(n, 0)
// CHECK-NEXT:      line 30 / 30
// CHECK-NEXT:      {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( UnboundLocalVariable)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
