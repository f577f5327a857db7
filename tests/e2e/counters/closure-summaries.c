// An inner loop summarised by the reflexive transitive closure of its loop
// paths: j goes up on one path, k down on the other, so the closure holds
// four relations (neither changes, j up, k down, both), and every outer
// path that passes the loop becomes four transitions, one per relation,
// comparing the values after the loop with those on entry.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o flow.bc
// RUN: %inspect -values=false -counter-system --set forceTCSummary=true flow.bc | FileCheck %s
// RUN: %inspect -values=false -counter-system --set forceTCSummary=true --set debugLevel=1 flow.bc | FileCheck %s --check-prefix=DEBUG
//
// The closure is asked for once, on the first path passing the loop.
// CHECK: going to compute sc ab
// CHECK-NEXT: finished sc ab
// CHECK-NEXT: finished computeSummaryTC
// CHECK-NOT: going to compute sc ab
// CHECK: counter system: 11 counter transitions, 11 transitions, 0 inconsistent, 4 paths, 6 variables
// CHECK: loop line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT: paths 2, path substitutions 1, inconsistent paths 0, transitions 8, inconsistent transitions 0, identifications 0
//
// The artificial entry of the outer loop, then the path on which the
// inner loop may stop at once (m <= 0 is possible).
// CHECK:      own guard conditions:
// CHECK-NEXT:   (< 1)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (= j i)
// CHECK-NEXT:   (= k m)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (< k m)
// CHECK-NEXT:   (= j i)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j i)
// CHECK-NEXT:   (= k m)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j i)
// CHECK-NEXT:   (< k m)
// The path with one iteration of the inner loop taken along: its entry
// values are those after that iteration.
// CHECK:      own guard conditions:
// CHECK-NEXT:   (= j (+ i 1 ))
// CHECK-NEXT:   (= k m)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (< k m)
// CHECK-NEXT:   (= j (+ i 1 ))
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j (+ i 1 ))
// CHECK-NEXT:   (= k m)
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j (+ i 1 ))
// CHECK-NEXT:   (< k m)
// CHECK: loop line
//
// DEBUG:      going to abstract transition system of loop ? name  for tc computation
// DEBUG-NEXT: going to compute sc ab
// DEBUG-NEXT: abstracting transition 1 for tc computation
// DEBUG-NEXT: result:
// DEBUG:      --
// DEBUG-NEXT: abstracting transition 2 for tc computation
// DEBUG:      finished sc ab
// DEBUG-NEXT: computed transitive closure:
// DEBUG:      finished computeSummaryTC
//
// useTCSummary takes the closure only for paths that still need unrolling
// after one iteration; here none does, so the summaries stay as by default.
// RUN: %inspect -values=false -counter-system --set useTCSummary=true flow.bc > use.out
// RUN: %inspect -values=false -counter-system flow.bc > default.out
// RUN: diff default.out use.out
int flow(int n, int m, int c) {
  int i = 0;
  while (i < n) {
    int j = i, k = m;
    while (j < n && k > 0) {
      if (c > j)
        j++;
      else
        k--;
    }
    i = j + k + 1;
  }
  return i;
}
