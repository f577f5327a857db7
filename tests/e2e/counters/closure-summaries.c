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
// CHECK: counter system: 13 counter transitions, 13 transitions, 2 inconsistent, 4 paths, 6 variables
// CHECK: loop line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT: paths 2, path substitutions 1, inconsistent paths 0, transitions 10, inconsistent transitions 2, identifications 0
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
// The paths with one iteration of the inner loop taken along, each of
// the two: their entry values are those after that iteration. After k--
// (j = i) only the relations in which j goes up are consistent.
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j i)
// CHECK-NEXT:   (= k (+ m -1 ))
// CHECK:      own guard conditions:
// CHECK-NEXT:   (> j i)
// CHECK-NEXT:   (< k (+ m -1 ))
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
// after one iteration: here the path whose iteration is k--, after which
// the inner loop may have to go on. The default summaries ask for no
// closure.
// RUN: %inspect -values=false -counter-system --set useTCSummary=true flow.bc | FileCheck %s --check-prefix=USE
// RUN: %inspect -values=false -counter-system flow.bc | FileCheck %s --check-prefix=DEFAULT
// USE:        going to compute sc ab
// USE:        counter system: 7 counter transitions, 7 transitions, 2 inconsistent, 4 paths, 6 variables
// DEFAULT-NOT: going to compute sc ab
// DEFAULT:    counter system: 6 counter transitions, 6 transitions, 0 inconsistent, 4 paths, 6 variables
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
