// Entries that select loops: a loop of a nest analysed earlier in the run is
// skipped, other nests are not; a loop text that names no header selects
// nothing; an entry without a function walks all functions.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o n.bc
//
// The inner loop after its outer loop, and the outer loop twice.
// RUN: %mirzel n.bc:nest:50 n.bc:nest:51 n.bc:nest:50 > inner.out
// RUN: FileCheck %s --check-prefix=INNER --match-full-lines --strict-whitespace < inner.out
// INNER:file n.bc
// INNER-EMPTY:
// INNER-NEXT:  ANALYZING FUNCTION nest
// INNER:file n.bc
// INNER-NEXT:Skip - Already analyzed
// INNER-EMPTY:
// INNER-NEXT:--------------------------------------
// INNER-NEXT:file n.bc
// INNER-NEXT:Skip - Already analyzed
// INNER-NOT:{{.}}
//
// The inner loop first: its outer loop is the nest that counts.
// RUN: %mirzel n.bc:nest:51 n.bc:nest:50 > outer.out
// RUN: FileCheck %s --check-prefix=OUTER --match-full-lines --strict-whitespace < outer.out
// OUTER:  ANALYZING FUNCTION nest
// OUTER:file n.bc
// OUTER-NEXT:Skip - Already analyzed
// OUTER-NOT:{{.}}
//
// Another nest of the same function, the same loop in another function,
// and a loop text that matches no header are all analysed.
// RUN: %mirzel n.bc:nest:50 n.bc:nest:54 n.bc:other:58 n.bc:nest:50:3 > distinct.out
// RUN: FileCheck %s --check-prefix=DISTINCT --match-full-lines --strict-whitespace < distinct.out
// RUN: not grep Skip distinct.out
// DISTINCT-COUNT-4:  ANALYZING FUNCTION {{nest|other}}
//
// No function part: every function with loops gets its header.
// RUN: %mirzel n.bc::51 > walk.out
// RUN: FileCheck %s --check-prefix=WALK --match-full-lines --strict-whitespace < walk.out
// WALK:{{^$}}
// WALK-NEXT: Function nest
// WALK-EMPTY:
// WALK: Function other
// WALK-NOT:ANALYZING
//
// The loops below keep their lines (50, 51, 54 and 58): add text above only.

int nest(int n) {
  int c = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < i; j++)
      c++;
  int k = 0;
  while (k < n)
    k++;
  return c + k;
}
int other(int n) { int k = 0; while (k < n) k++; return k; }
