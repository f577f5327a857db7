// Nine decisions, each followed by a store through p that may change q's
// or r's cell; the loop goes round without a step while no decision was
// taken and q's cell is above r's. The 512 ways to the last test are joined
// in two steps, and the loop's own test i < n, which every joined way
// shares, must stay a condition of its own: hidden in the disjunction of
// the joined conditions, it left the outer loop without a ranking function,
// which the enumeration of every prefix finds.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %t.bc > %t.on
// RUN: %mirzel_test %t.bc --set joinEquivalentPrefixes=false > %t.off
// RUN: diff %t.on %t.off
// RUN: FileCheck %s < %t.on
// CHECK: line 19 / 19
// CHECK-NEXT: 2 + max(n, 0)
#define STEP(c) if (c) t = 1; *p = i;
int g2(int *p, int *q, int *r, int n) {
  int i = 0;
  while (i < n) {
    int t = 0;
    STEP(*q > 0) STEP(*r > 0) STEP(*q > 1) STEP(*r > 1)
    STEP(*q > 2) STEP(*r > 2) STEP(*q > 3) STEP(*r > 3)
    STEP(*q > 4)
    if (t == 0 && *q > *r) continue;
    i++;
  }
  return i;
}
