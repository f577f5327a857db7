// x and y hand each other their values, x negated: the value comes back to
// the default method's round transformed every time (-y, -x, then the
// difference -2 * x, 2 * y, ...). The default method, in both modes, ends
// within 2 seconds of processor time and fails the drain.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %within_time %mirzel %t.bc | FileCheck %s --match-full-lines
// RUN: %within_time %mirzel -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s --match-full-lines
// CHECK-LABEL: {{ *}}Function handed_negated
// CHECK:      {{ *}}line [[#@LINE+12]] / [[#@LINE+12]]
// CHECK-NEXT: {{ *}}{{.*}}FAILED{{.*}} to compute Bound ( PotentialBoundLoops)
int nondet(void);

int handed_negated(int m, int p) {
  int o, i, c = 0, x, y = 0;
  x = p;
  for (o = 0; o < m; o++) {
    if (nondet())
      x = -y;
    else
      y = x;
    for (i = x; i > 0; i--)
      c++;
  }
  return c;
}
