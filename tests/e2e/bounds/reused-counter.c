void g(int a, int b) {
  int k, p = 0, q = 0, r = 0, s = 0;
  while (b-- > 0) {
    for (k = 0; k < b; k++) {
      for (k = 0; k < a; k++) {
        p = q;
        q = r + 1;
        r = p;
      }
      s = s + q;
      a = q;
    }
    a += s;
  }
  while (a > 0)
    a = a - 1;
}

// Nested loops that reuse one counter, a sum built in the inner loop and a
// later count-down of a variable fed by that sum. Following the values that
// reach the count-down, the data-flow method meets sums over the same
// variables in a new shape with every round of the outer loop; it must come
// to an end all the same, and fail what it cannot bound.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound %t.bc > %t.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < %t.out
// CHECK-LABEL: Function g
// CHECK-EMPTY:
// CHECK-NEXT:    line 15 / 15
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( AbstractionFailed (code 1))
// CHECK-NEXT:    line 3 / 3
// CHECK-NEXT:    1 + max(b, 0)
// CHECK-NEXT:      line 4 / 4
// CHECK-NEXT:      {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-NEXT:        line 5 / 5
// CHECK-NEXT:        {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// CHECK-NOT:{{.}}
