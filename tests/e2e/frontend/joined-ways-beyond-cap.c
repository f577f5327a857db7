// A joined prefix carries at most 16 ways. In first_loop_kept the ways
// that reach the outer latch enter the first inner loop with 16 starts and
// the second with many more: beyond the cap the ways are grouped by the
// first loop's starts alone, so only the second loop's start is
// forgotten (merging every way into one forgot both, and neither loop was
// bounded). In last_loop_kept the middle loop's starts are forgotten and
// the last loop's two starts, which fit beside the first loop's four
// within the cap, are kept as well. In third_after_wide a second join
// beyond the cap follows the first in the same body: it disregards what
// the first saw apart, as if that join had merged its ways into one, so
// the third loop's starts are kept (merging all ways there forgot them).
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %t.bc | FileCheck %s
// RUN: %mirzel_test %t.bc --set pathMergingLimit=6 | FileCheck %s --check-prefix=LIMIT6
// CHECK-LABEL: Function first_loop_kept
// CHECK: line 46 / 46
// CHECK-NEXT: 3 × max(0, (n + 10))
// CHECK-LABEL: Function last_loop_kept
// CHECK: line 62 / 62
// CHECK-NEXT: 3 × max(0, (n + 3))
// CHECK: line 70 / 70
// CHECK-NEXT: 3 × max(0, (n + max(n, 0)))
// CHECK-LABEL: Function third_after_wide
// CHECK: line 92 / 92
// CHECK-NEXT: 3 × max(0, (n + 15))
// LIMIT6-LABEL: Function first_loop_kept
// LIMIT6: line 46 / 46
// LIMIT6-NEXT: 3 × max(0, (n + 10))
// LIMIT6-LABEL: Function last_loop_kept
// LIMIT6: line 62 / 62
// LIMIT6-NEXT: 3 × max(0, (n + 3))
// LIMIT6: line 70 / 70
// LIMIT6-NEXT: 3 × max(0, (n + max(n, 0)))
// LIMIT6-LABEL: Function third_after_wide
// LIMIT6: line 92 / 92
// LIMIT6-NEXT: 3 × max(0, (n + 15))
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

long third_after_wide(long n) {
  long s = 0;
  for (long i = 0; i < 3; i++) {
    long a = 0, b = 0, c = 0;
    if (n & 1) a -= 1;
    if (n & 2) a -= 2;
    for (long j = a; j < n; j++) s++;
    if (n & 4) b -= 1;
    if (n & 8) b -= 2;
    if (n & 16) b -= 4;
    if (n & 32) b -= 8;
    if (n & 64) b -= 16;
    for (long k = b; k < n; k++) s++;
    if (n & 128) c -= 1;
    if (n & 256) c -= 2;
    if (n & 512) c -= 4;
    if (n & 1024) c -= 8;
    for (long m = c; m < n; m++) s++;
  }
  return s;
}
