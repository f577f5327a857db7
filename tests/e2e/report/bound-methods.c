int count(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += i;
  return s;
}

int nested(int n, int m) {
  int s = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      s++;
  return s;
}

// The bound method the configuration selects prints each loop's bound and
// the function's total.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o b.bc
//
// The default method.
// RUN: %mirzel -zPrintFunctionBound -zPrintComplexity b.bc > default.out
// RUN: FileCheck %s --check-prefix=DEFAULT --match-full-lines --strict-whitespace < default.out
// DEFAULT-LABEL: Function count
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 3 / 3
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NEXT:    O(n^1)
// DEFAULT-EMPTY:
// DEFAULT-NEXT:Total Bound: 1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-NEXT:Total Complexity: O(n^1)
// DEFAULT-EMPTY:
// DEFAULT-NEXT: Function nested
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 10 / 10
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NEXT:    O(n^1)
// DEFAULT-NEXT:      line 11 / 11
// DEFAULT-NEXT:      max(m, 0) × max(n, 0)
// DEFAULT-NEXT:      O(n^2)
// DEFAULT-EMPTY:
// DEFAULT-NEXT:Total Bound: 1 + max(m, 0) × max(n, 0) + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-NEXT:Total Complexity: O(n^2)
// DEFAULT-NOT:{{.}}
//
// The data-flow method.
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound b.bc > dataflow.out
// RUN: FileCheck %s --check-prefix=DATAFLOW --match-full-lines --strict-whitespace < dataflow.out
// DATAFLOW-LABEL: Function count
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 3 / 3
// DATAFLOW-NEXT:    1 + max(n, 0)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(n, 0)
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT: Function nested
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:    line 10 / 10
// DATAFLOW-NEXT:    1 + max(n, 0)
// DATAFLOW-NEXT:      line 11 / 11
// DATAFLOW-NEXT:      max(0, max(m, 0) × max(n, 0))
// DATAFLOW-EMPTY:
// DATAFLOW-NEXT:Total Bound: 1 + max(n, 0) + max(0, max(m, 0) × max(n, 0))
// DATAFLOW-NOT:{{.}}
//
// The update-chain method, with the data-flow method behind it, per loop
// nest: the nest's outermost loop stands at level 1.
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound b.bc > chain.out
// RUN: FileCheck %s --check-prefix=CHAIN --match-full-lines --strict-whitespace < chain.out
// CHAIN-LABEL: Function count
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 3 / 3
// CHAIN-NEXT:  n
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: n
// CHAIN-EMPTY:
// CHAIN-NEXT: Function nested
// CHAIN-EMPTY:
// CHAIN-NEXT:  line 10 / 10
// CHAIN-NEXT:  n
// CHAIN-NEXT:    line 11 / 11
// CHAIN-NEXT:    max(m, 0) × max(n, 0)
// CHAIN-EMPTY:
// CHAIN-NEXT:Total Bound: max(m, 0) × max(n, 0) + max(n, 0)
// CHAIN-NOT:{{.}}
//
// The update-chain method over the whole function: the artificial loop
// around the function's nests starts its counter at 0 and runs once, so its
// level counts 1 and no counter shows in the texts.
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound b.bc > chain-whole.out
// RUN: FileCheck %s --check-prefix=WHOLE --match-full-lines --strict-whitespace < chain-whole.out
// WHOLE-LABEL: Function count
// WHOLE-EMPTY:
// WHOLE-NEXT:    line 3 / 3
// WHOLE-NEXT:    1 + max(n, 0)
// WHOLE-EMPTY:
// WHOLE-NEXT:Total Bound: 1 + max(n, 0)
// WHOLE-EMPTY:
// WHOLE-NEXT: Function nested
// WHOLE-EMPTY:
// WHOLE-NEXT:    line 10 / 10
// WHOLE-NEXT:    1 + max(n, 0)
// WHOLE-NEXT:      line 11 / 11
// WHOLE-NEXT:      max(m, 0) × max(n, 0)
// WHOLE-EMPTY:
// WHOLE-NEXT:Total Bound: 1 + max(m, 0) × max(n, 0) + max(n, 0)
// WHOLE-NOT:{{.}}
//
// The competition line carries the degree, or "?" where no bound is found.
// RUN: %mirzel -zCompetitionOutput b.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// COMPETITION:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,O(n^2))
// COMPETITION-NOT:{{.}}
