void climb_to_ten(int a, int b) {
  while (a < 10) {
    while (b < a) {
      if (b > 5)
        b = b + 3;
      else
        b = b + 2;
      a = a + 1;
    }
    a = a + 1;
    b = b - 3;
  }
}

void grow_then_walk(int n, int k, int y) {
  for (int i = 0; i < n; i++) {
    for (int a = 0; a < k; a++)
      y++;
    for (int b = 0; b < y; b++)
      ;
  }
}

// The data-flow method cannot classify the update of climb_to_ten's inner
// loop; the default method bounds it over a proof that picks its norms
// non-greedily. The update-chain method, per loop nest, cannot bound the
// last loop of grow_then_walk; the data-flow method bounds that loop. Each
// configuration field switches its fallback off, and the loop then fails.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound %t.bc > %t.dataflow
// RUN: FileCheck %s --check-prefix=RETRIED --match-full-lines < %t.dataflow
// RUN: %mirzel_test %dataflow_method --set retryOtherMethodsWithDefault=false -zPrintFunctionBound %t.bc > %t.dataflow-own
// RUN: FileCheck %s --check-prefix=NOT-RETRIED --match-full-lines < %t.dataflow-own
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound %t.bc > %t.chain
// RUN: FileCheck %s --check-prefix=FELL-BACK --match-full-lines < %t.chain
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader --set dataFlowFallback=false -zPrintFunctionBound %t.bc > %t.chain-own
// RUN: FileCheck %s --check-prefix=OWN-CHAIN --match-full-lines < %t.chain-own
// Both fields together, as the soundness runs give them.
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader %own_bounds -zPrintFunctionBound %t.bc | diff %t.chain-own -
// RUN: %mirzel_test %dataflow_method %own_bounds -zPrintFunctionBound %t.bc | diff %t.dataflow-own -
//
// RETRIED-LABEL: Function climb_to_ten
// RETRIED:      line 3 / 3
// RETRIED-NEXT:      7 × max(0, (10 - a)) + max(0, (6 - b)) + max(0, (a + 4 + -b), (a - b))
// RETRIED:Total Bound: 1 + {{.*}}
//
// NOT-RETRIED-LABEL: Function climb_to_ten
// NOT-RETRIED:      line 3 / 3
// NOT-RETRIED-NEXT:      {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( UpdateNotClassifiable)
// NOT-RETRIED:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// NOT-RETRIED-LABEL: Function grow_then_walk
// NOT-RETRIED:Total Bound: 1 + {{.*}}
//
// FELL-BACK-LABEL: Function grow_then_walk
// FELL-BACK:    line 19 / 19
// FELL-BACK-NEXT:    max(0, max(n, 0) × max(0, (y + max(0, max(k, 0) × max(n, 0)))))
// FELL-BACK:Total Bound: max(k, 0) × max(n, 0) + {{.*}}
//
// OWN-CHAIN-LABEL: Function climb_to_ten
// OWN-CHAIN:Total Bound: 5 × max(0, (10 - a)) + max(0, (a - b))
// OWN-CHAIN-LABEL: Function grow_then_walk
// OWN-CHAIN:    line 19 / 19
// OWN-CHAIN-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute Bound ( UnboundLocalVariable)
// OWN-CHAIN:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
