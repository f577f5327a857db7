// A joined prefix carries at most 16 ways. In first_loop_kept the ways
// that reach the outer latch enter the first inner loop with 16 starts and
// the second with many more: beyond the cap the ways are grouped by the
// first loop's starts alone, so only the second loop's start is
// forgotten (merging every way into one forgot both, and neither loop was
// bounded). In last_loop_kept the middle loop's starts are forgotten and
// the last loop's two starts, which fit beside the first loop's four
// within the cap, are kept as well.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %t.bc | FileCheck %s
// RUN: %mirzel_test %t.bc --set pathMergingLimit=6 | FileCheck %s --check-prefix=LIMIT6
// CHECK-LABEL: Function first_loop_kept
// CHECK: line 37 / 37
// CHECK-NEXT: 3 × max(0, (n + 10))
// CHECK-LABEL: Function last_loop_kept
// CHECK: line 53 / 53
// CHECK-NEXT: 3 × max(0, (n + 3))
// CHECK: line 61 / 61
// CHECK-NEXT: 3 × max(0, (n + max(n, 0)))
// LIMIT6-LABEL: Function first_loop_kept
// LIMIT6: line 37 / 37
// LIMIT6-NEXT: 3 × max(0, (n + 10))
// LIMIT6-LABEL: Function last_loop_kept
// LIMIT6: line 53 / 53
// LIMIT6-NEXT: 3 × max(0, (n + 3))
// LIMIT6: line 61 / 61
// LIMIT6-NEXT: 3 × max(0, (n + max(n, 0)))
long first_loop_kept(long n) {
  long s = 0;
  for (long i = 0; i < 3; i++) {
    long a = 0;
    if (n & 1) a -= 1;
    if (n & 2) a -= 2;
    if (n & 4) a -= 3;
    if (n & 8) a -= 4;
    for (long j = a; j < n; j++) s++;
    if (n & 16) a -= 1;
    if (n & 32) a -= 2;
    if (n & 64) a -= 3;
    if (n & 128) a -= 4;
    for (long k = a; k < n; k++) s++;
  }
  return s;
}

long last_loop_kept(long n) {
  long s = 0;
  for (long i = 0; i < 3; i++) {
    long a = 0, b = 0;
    if (n & 1) a -= 1;
    if (n & 2) a -= 2;
    for (long j = a; j < n; j++) s++;
    if (n & 4) a -= 3;
    if (n & 8) a -= 4;
    if (n & 16) a -= 5;
    if (n & 32) a -= 6;
    if (n & 64) a -= 7;
    for (long k = a; k < n; k++) s++;
    if (n & 128) b = -n;
    for (long m = b; m < n; m++) s++;
  }
  return s;
}
