// The outer loop never ends: a0 goes 1, 4, 3, 2, 1, ... With every solver
// check limited to a few resource units most checks are cut off. A check cut
// off leaves the incremental solver in a state from which later checks
// answered "unsat" for satisfiable queries, so contextualisation dropped
// transitions that do follow each other and the loop got a bound. The back
// end now rebuilds the solver after a cut-off: the loop FAILS at every limit.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o t.bc
// RUN: for limit in 18 20 24 28; do %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader --set solverCheckResourceLimit=$limit t.bc; done > chain.out
// RUN: FileCheck %s --input-file=chain.out --match-full-lines
// RUN: for limit in 18 20 24 28; do %mirzel_test %update_chain_method %own_bounds -zExpressBoundsAtSCCHeader --set solverCheckResourceLimit=$limit t.bc; done > own.out
// RUN: FileCheck %s --input-file=own.out --match-full-lines
// RUN: for limit in 18 20 24 28; do %mirzel_test -zExpressBoundsAtSCCHeader --set solverCheckResourceLimit=$limit t.bc; done > default.out
// RUN: FileCheck %s --input-file=default.out --match-full-lines
//
// CHECK:      line 30 / 29
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute {{.*}}
// CHECK:      line 30 / 29
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute {{.*}}
// CHECK:      line 30 / 29
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute {{.*}}
// CHECK:      line 30 / 29
// CHECK-NEXT: {{ *}}{{.\[37;31m}}FAILED{{.\[0m}} to compute {{.*}}
// CHECK-NOT:  line 30 / 29

int f(int m) {
  int a0 = 1;
  while (a0 >= 0) {
    if (a0 == 1)
      a0 += 3;
    for (int i2 = 0; i2 < m; i2++)
      for (int i3 = 0; i3 < m; i3++) { }
    a0--;
  }
  return a0;
}
