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

// The update-chain method over the whole function, where no other method
// stands in for a loop it cannot bound: a level counts its single steps, so
// a proof that read a step in the light of the next one (or of two at once)
// bounds nothing.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test --set useOldBoundMethod=true --set useBoundMethod3=false -zPrintFunctionBound %t.bc > %t.out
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
