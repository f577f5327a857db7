void twice(int n) {
  for (int k = 0; k < n + n; k++) {
  }
}

void sum_of_same(int n, int m) {
  for (int k = m; k < m + n + n; k++) {
  }
}

void thrice(int n) {
  for (int k = 0; k < n + n + n; k++) {
  }
}

void twice_less_once(int n) {
  for (int k = 0; k < n + n - n; k++) {
  }
}

void doubled_plus_once(int n) {
  for (int k = 0; k < 2 * n + n; k++) {
  }
}

void square(int n) {
  for (int k = 0; k < n * n; k++) {
  }
}

void inner_twice(int n, int m) {
  for (int i = 0; i < n; i++)
    for (int k = 0; k < m + m; k++) {
    }
}

// Sums that repeat a term: every copy counts, and equal summands are folded
// into a factor, by every bound method (n + n gives n × 2, 2 * n + n gives
// n × 3, n + n - n gives n); the update-chain method per loop nest, its usual
// mode. A product of a term with itself stays a square.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc > %t.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < %t.out
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound %t.bc > %t.dataflow
// RUN: FileCheck %s --check-prefix=DATAFLOW --match-full-lines --strict-whitespace < %t.dataflow
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound %t.bc > %t.chain
// RUN: FileCheck %s --check-prefix=CHAIN --match-full-lines --strict-whitespace < %t.chain
// CHECK-LABEL: Function twice
// CHECK-EMPTY:
// CHECK-NEXT:    line 2 / 2
// CHECK-NEXT:    1 + max(0, n × 2)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, n × 2)
// CHECK-EMPTY:
// CHECK-LABEL: Function sum_of_same
// CHECK-EMPTY:
// CHECK-NEXT:    line 7 / 7
// CHECK-NEXT:    1 + max(0, n × 2)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, n × 2)
// CHECK-EMPTY:
// CHECK-LABEL: Function thrice
// CHECK-EMPTY:
// CHECK-NEXT:    line 12 / 12
// CHECK-NEXT:    1 + max(0, n × 3)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, n × 3)
// CHECK-EMPTY:
// CHECK-LABEL: Function twice_less_once
// CHECK-EMPTY:
// CHECK-NEXT:    line 17 / 17
// CHECK-NEXT:    1 + max(n, 0)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(n, 0)
// CHECK-EMPTY:
// CHECK-LABEL: Function doubled_plus_once
// CHECK-EMPTY:
// CHECK-NEXT:    line 22 / 22
// CHECK-NEXT:    1 + max(0, n × 3)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, n × 3)
// CHECK-EMPTY:
// CHECK-LABEL: Function square
// CHECK-EMPTY:
// CHECK-NEXT:    line 27 / 27
// CHECK-NEXT:    1 + max(0, n × n)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(0, n × n)
// CHECK-EMPTY:
// CHECK-LABEL: Function inner_twice
// CHECK-EMPTY:
// CHECK-NEXT:    line 32 / 32
// CHECK-NEXT:    1 + max(n, 0)
// CHECK-NEXT:      line 33 / 33
// CHECK-NEXT:      max(n, 0) × max(0, m × 2)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: 1 + max(n, 0) × max(0, m × 2) + max(n, 0)
//
// DATAFLOW-LABEL: Function twice
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 2 / 2
// DATAFLOW-NEXT:    1 + max(0, n × 2)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(0, n × 2)
// DATAFLOW-EMPTY:
// DATAFLOW-LABEL: Function sum_of_same
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 7 / 7
// DATAFLOW-NEXT:    1 + max(0, n × 2)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(0, n × 2)
// DATAFLOW-EMPTY:
// DATAFLOW-LABEL: Function thrice
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 12 / 12
// DATAFLOW-NEXT:    1 + max(0, n × 3)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(0, n × 3)
// DATAFLOW-EMPTY:
// DATAFLOW-LABEL: Function twice_less_once
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 17 / 17
// DATAFLOW-NEXT:    1 + max(n, 0)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(n, 0)
// DATAFLOW-EMPTY:
// DATAFLOW-LABEL: Function doubled_plus_once
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 22 / 22
// DATAFLOW-NEXT:    1 + max(0, n × 3)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(0, n × 3)
// DATAFLOW-EMPTY:
// The data-flow method knows no lower bound of n, so not the sign of n × n.
// DATAFLOW-LABEL: Function square
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:bound not already computed for n
// DATAFLOW-NEXT:    line 27 / 27
// DATAFLOW-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( UpdateNotClassifiable)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// DATAFLOW-EMPTY:
// DATAFLOW-LABEL: Function inner_twice
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 32 / 32
// DATAFLOW-NEXT:    1 + max(n, 0)
// DATAFLOW-NEXT:      line 33 / 33
// DATAFLOW-NEXT:      max(0, max(n, 0) × max(0, m × 2))
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(n, 0) + max(0, max(n, 0) × max(0, m × 2))
//
// CHAIN-LABEL: Function twice
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 2 / 2
// CHAIN-NEXT:  n × 2
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n × 2
// CHAIN-EMPTY:
// CHAIN-LABEL: Function sum_of_same
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 7 / 7
// CHAIN-NEXT:  n × 2
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n × 2
// CHAIN-EMPTY:
// CHAIN-LABEL: Function thrice
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 12 / 12
// CHAIN-NEXT:  n × 3
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n × 3
// CHAIN-EMPTY:
// CHAIN-LABEL: Function twice_less_once
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 17 / 17
// CHAIN-NEXT:  n
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n
// CHAIN-EMPTY:
// CHAIN-LABEL: Function doubled_plus_once
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 22 / 22
// CHAIN-NEXT:  n × 3
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n × 3
// CHAIN-EMPTY:
// CHAIN-LABEL: Function square
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 27 / 27
// CHAIN-NEXT:  max(0, n × n)
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: max(0, n × n)
// CHAIN-EMPTY:
// CHAIN-LABEL: Function inner_twice
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 32 / 32
// CHAIN-NEXT:  n
// CHAIN-NEXT:    line 33 / 33
// CHAIN-NEXT:    max(n, 0) × max(0, m × 2)
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: max(n, 0) × max(0, m × 2) + max(n, 0)
