// Values copied round and round among four variables in three nested loops:
// the data-flow method carries each value along every path of copies that
// enters no variable twice, and the paths multiply with each copy. Every
// method and mode ends within 2 seconds of processor time.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %within_time %mirzel %t.bc > %t.default
// RUN: %within_time %mirzel_test %dataflow_method %t.bc > %t.dataflow
// RUN: %within_time %mirzel_test %dataflow_method -zExpressBoundsAtSCCHeader %t.bc > %t.dataflow-nest
// RUN: %within_time %mirzel_test %dataflow_method %own_bounds %t.bc | FileCheck %s --match-full-lines
// CHECK:    line [[#@LINE+5]] / [[#@LINE+5]]
// CHECK-NEXT:    1 + max(m, 0)
extern int nondet(void);
int f(int m, int n, int p, int q) {
  int i0, i1, i2, t, a = n, b = m, c = 0, d = n;
  for (i0 = b; i0 > 0; i0--) {
    if (b > b) c = a % 3;
    for (i1 = d; i1 > 0; i1--) {
      b = b + 1;
      do {
        b = b - 1;
        if (nondet()) a = a - 1; else d = b;
        if (nondet()) d = d + 0; else a = i0 + 2;
        if (nondet()) b = d + 0; else c = i2 + 2;
      } while (b > 0);
      b = i1;
      t = d; d = c; c = t;
    }
    t = b; b = a; a = d; d = t;
  }
  return a + b + c + d + t;
}
