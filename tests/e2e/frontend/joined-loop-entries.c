// Six ways through the outer body enter the inner loop with v1 at v0 + 1,
// v1 + 1, v1 - 1 or v0; the four that do not swap leave the inner loop
// alike and are joined there when path merging starts at six paths. The
// joined prefix must still enter the inner loop each of those ways: taking
// the first way's entry alone bounded the inner loop, which runs 18 times
// for n1 = 20, by 4. With joining on, the bounds are those of the
// enumeration of every prefix.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel_test %t.bc -zPrintFunctionBound --set pathMergingLimit=6 > %t.on
// RUN: %mirzel_test %t.bc -zPrintFunctionBound --set pathMergingLimit=6 --set joinEquivalentPrefixes=false > %t.off
// RUN: diff %t.on %t.off
// RUN: FileCheck %s < %t.on
// CHECK: line 32 / 32
// CHECK-NEXT: 90
long f(long n1) {
  long a4 = 0, v0 = 3, v1 = 1, v2 = 0;
  for (long i2 = 0; i2 <= 3; i2++) {
    if (n1 > 15) {
      if (v1 < v0)
        v1 = v0;
    } else {
      v1 -= 2;
    }
    if (n1 < 3) {
      v2 = v0;
      v0 = v1;
      v1 = v2;
    } else {
      v1 += 1;
    }
    for (long i3 = v1 - 1; i3 > 0; i3--) {
      a4 += 1;
      if (i3 == n1)
        v1 = i3 - 1;
    }
  }
  return a4 + v0 + v1 + v2;
}
