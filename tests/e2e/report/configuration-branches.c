int nested(int n, int m) {
  int s = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      s++;
  return s;
}

// Configurations that no option sets change what an analysis prints.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o c.bc
//
// Termination only, without bounds: the whole ranking function, one
// component per line (the function entry's counter has an empty name).
// RUN: %mirzel_test --set terminationMode=true -zPrintRankingFunction c.bc > rf.out
// RUN: FileCheck %s --check-prefix=RF --match-full-lines --strict-whitespace < rf.out
// RF-LABEL: Function nested
// RF-EMPTY:
// RF-NEXT:MultSCC:
// RF-NEXT:  * -1
// RF-NEXT: i * -1
// RF-NEXT: j * -1
// RF-NOT:{{.}}
//
// Termination with the data-flow bounds of a loop nest: the whole nest's
// bound first, unindented, then its inner loop one level down.
// RUN: %mirzel_test --set terminationMode=true %dataflow_method -zExpressBoundsAtSCCHeader c.bc > termination.out
// RUN: FileCheck %s --check-prefix=TERMINATION --match-full-lines --strict-whitespace < termination.out
// TERMINATION-LABEL: Function nested
// TERMINATION-EMPTY:
// TERMINATION-NEXT:max(n, 0) + max(0, max(m, 0) × max(n, 0))
// TERMINATION-NEXT:  line 4 / 4
// TERMINATION-NEXT:  max(0, max(m, 0) × max(n, 0))
// TERMINATION-NOT:{{.}}
//
// The whole nest at once: one text at the nest's level and no loop lines,
// so no loop bounds add up to a total.
// RUN: %mirzel_test --set newApproach=true %dataflow_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound c.bc | sed 's/\x1b/<ESC>/g' > whole.out
// RUN: FileCheck %s --check-prefix=WHOLE --match-full-lines --strict-whitespace < whole.out
// WHOLE-LABEL: Function nested
// WHOLE-EMPTY:
// WHOLE-NEXT:  max(n, 0) + max(0, max(m, 0) × max(n, 0))
// WHOLE-EMPTY:
// WHOLE-NEXT:Total Bound: <ESC>[37;31mFAILED<ESC>[0m
// WHOLE-NOT:{{.}}
//
// The total bound simplified by the solver, without a time limit for its
// queries: the answer does not depend on the machine's load.
// RUN: %mirzel_test --set enableZ3Simplify=true --set simplifierTimeOut=0 -zPrintFunctionBound c.bc > z3.out
// RUN: FileCheck %s --check-prefix=Z3 --match-full-lines --strict-whitespace < z3.out
// Z3:Total Bound: 1 + (1 + max(m, 0)) × max(n, 0)
