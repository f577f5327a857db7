int branches(int n, int a, int b, int c, int d) {
  int i = 0;
  while (i < n) {
    if (a > i) i += 1; else i += 2;
    if (b > i) i += 3; else i += 4;
    if (c > i) i += 5; else i += 6;
    if (d > i) i += 7; else i += 8;
  }
  return i;
}

// Four decisions on the counter give 16 paths around the loop and one into
// it. Within the path limit the configuration stays as it is. Beyond it the
// retry ladder slices with ever lower decision levels and at last enumerates
// without a limit: the analysis goes on with more paths than the limit, and
// the limit and the early check are back afterwards.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -paths -values=false -print-number-of-paths -max-paths 100 | FileCheck --match-full-lines %s --check-prefix=WITHIN
// RUN: %inspect %t.bc -paths -values=false -print-number-of-paths -max-paths 8 | FileCheck --match-full-lines %s --check-prefix=BEYOND

// WITHIN: after the computation: decisionLevelLimit 0, disableDS 1, maximalNumberOfPaths 100, earlyPathConcistencyCheck 0
// WITHIN: line 3 / 3
// WITHIN: number of paths: 17

// BEYOND: after the computation: decisionLevelLimit 1, disableDS 1, maximalNumberOfPaths 8, earlyPathConcistencyCheck 0
// BEYOND: dominates: [line 3 / 3]
// BEYOND-NEXT: line 3 / 3
// BEYOND-NEXT: Vars: i.0 : integer;
// BEYOND: number of paths: 17
