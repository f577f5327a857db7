// Checks that run out of their resource limit print a reason line each; a
// bound or failure line is worked out before its indentation is written, so
// that no reason line can split it in two.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test --set solverCheckResourceLimit=100 %t.bc > %t.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace \
// RUN:   --implicit-check-not='{{^ +z3}}' < %t.out
// RUN: FileCheck %s --check-prefix=REASON < %t.out
//
// REASON: {{^}}z3 timeout reached
//
// CHECK-LABEL: Function squeeze
// CHECK:    line [[#@LINE+4]] / [[#@LINE+4]]
// CHECK:    {{[0-9]+ \+ max.*|.*FAILED.*}}
int nondet(void);
void squeeze(int lo, int hi) {
  while (lo < hi) {
    while (lo < hi && nondet() > 0) lo++;
    lo++;
    while (lo < hi && nondet() > 0) hi--;
    hi--;
  }
}
