void single(int n) {
  int i = 0;
  while (i < n)
    i++;
}

void nested(int n, int m) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      ;
}

void sequence(int n) {
  int i = 0;
  while (i < n)
    i++;
  int j = 0;
  while (j < n)
    j++;
}

void carried(int n) {
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < n)
      j++;
    i = j + 1;
  }
}

void summarised(int n, int m) {
  int i = 0;
  while (i < n) {
    int j = i;
    while (j < m)
      j++;
    i = j + 1;
  }
}

// The counter system of each function's whole-function analysis: per loop
// the figures of the result record, then the counter transitions filed
// under the loop with the guard terms and own guard conditions of their
// transitions, their substitutions and identifications.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -counter-system -pretty-printed=1 | FileCheck --match-full-lines %s
// RUN: %inspect %t.bc -values=false -counter-system -pretty-printed=1 -function=carried -debug-level=2 | FileCheck --match-full-lines %s --check-prefix=TRACE

// A single loop: entered once from the function's entry under the
// artificial counter .artX, which allows one step, then one transition
// around it. The entry location has no paths of its own.
// CHECK-LABEL: function single
// CHECK:      counter system: 2 counter transitions, 2 transitions, 0 inconsistent, 1 paths, 2 variables
// CHECK-NEXT:   record: paths 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, path substitutions (max) 1, dependent 0
// CHECK-NEXT: loop line 3
// CHECK-NEXT:   paths 0, path substitutions 0, inconsistent paths 0, transitions 0, inconsistent transitions 0, identifications 0
// CHECK-NEXT: loop line 3 / 3
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< .artX 1)
// CHECK-NEXT:       own guard conditions:
// CHECK-NEXT:         (< .artX 1)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         i.0 -> 0
// CHECK-NEXT:         .artX -> 1
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< i.0 n)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         i.0 -> (+ i.0 1 )
// CHECK-NOT:  counter transition

// Two nested loops: the outer path passes the inner header, which starts j
// at 0. Nothing of the inner loop flows into the outer one, so there is no
// summary and no identification.
// CHECK-LABEL: function nested
// CHECK:      counter system: 3 counter transitions, 3 transitions, 0 inconsistent, 2 paths, 4 variables
// CHECK:      loop line 8 / 8
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:   inner loops: [line 9 / 9]
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< .artX 1)
// CHECK:          counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< i.0 n)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         j.0 -> 0
// CHECK-NEXT:         i.0 -> (+ i.0 1 )
// CHECK-NEXT: loop line 9 / 9
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< j.0 m)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         j.0 -> (+ j.0 1 )
// CHECK-NOT:  counter transition

// Two loops in sequence: each is a top-level loop with its own entry
// transition; the path into the second passes the first.
// CHECK-LABEL: function sequence
// CHECK:      counter system: 4 counter transitions, 4 transitions, 0 inconsistent, 2 paths, 2 variables
// CHECK:      loop line 15 / 15
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK:      loop line 18 / 18
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< .artX 1)
// CHECK-NEXT:       own guard conditions:
// CHECK-NEXT:         (< .artX 1)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         j.0 -> 0
// CHECK-NEXT:         i.0 -> 0
// CHECK-NEXT:         .artX -> 1
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< j.0 n)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         j.0 -> (+ j.0 1 )
// CHECK-NOT:  counter transition

// The inner loop must run at least once: it is entered with j = i under
// i < n and left with j >= n. Its first iteration is unrolled into the outer
// path (j = i + 1 after it), whose guard then holds the inner loop's
// summary from there on; the outer transition still enters the inner loop
// with j = i, so that the inner loop's bound counts the carried iteration.
// j enters the inner loop at i + 1 after the carried iteration, no copy of
// i, so it is not identified with i.
// CHECK-LABEL: function carried
// CHECK:      counter system: 3 counter transitions, 3 transitions, 0 inconsistent, 2 paths, 3 variables
// CHECK-NEXT:   record: paths 2, inconsistent paths 0, transitions 2, inconsistent transitions 0, path substitutions (max) 1, dependent 1
// CHECK:      loop line 24 / 24
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:   inner loops: [line 26 / 26]
// CHECK-NEXT:   depends on: [line 26 / 26]
// CHECK-NEXT:   data flow from: [line 26 / 26]
// CHECK-NEXT:   unrolled: [line 26 / 26]
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< .artX 1)
// CHECK:          counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< i.0 n)
// CHECK-NEXT:       own guard conditions:
// CHECK-NEXT:         (>= j.0 (+ i.0 1 ))
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         i.0 -> (+ j.0 1 )
// CHECK-NEXT:         j.0 -> i.0
// CHECK-NEXT: loop line 26 / 26
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< j.0 n)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         j.0 -> (+ j.0 1 )
// CHECK-NOT:  counter transition

// The inner loop may run zero times (when i >= m), so nothing is unrolled;
// its summary (j never decreases) joins the outer guard as j >= its entry
// value i, and j is identified with i, which takes j's value.
// CHECK-LABEL: function summarised
// CHECK:      loop line 34 / 34
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 0
// CHECK-NEXT:   inner loops: [line 36 / 36]
// CHECK-NEXT:   depends on: [line 36 / 36]
// CHECK-NEXT:   data flow from: [line 36 / 36]
// CHECK-NEXT:     counter transition
// CHECK:          counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< i.0 n)
// CHECK-NEXT:       own guard conditions:
// CHECK-NEXT:         (>= j.0 i.0)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         i.0 -> (+ i.0 1 )
// CHECK-NEXT:         j.0 -> i.0
// CHECK-NEXT: loop line 36 / 36
// CHECK-NEXT:   paths 1, path substitutions 1, inconsistent paths 0, transitions 1, inconsistent transitions 0, identifications 1
// CHECK-NEXT:     counter transition
// CHECK-NEXT:       guard terms:
// CHECK-NEXT:         (< j.0 m)
// CHECK-NEXT:       substitution:
// CHECK-NEXT:         i.0 -> (+ i.0 1 )
// CHECK-NEXT:       identification:
// CHECK-NEXT:         j.0 -> i.0

// The builder's trace: the path that is unrolled, then the counter system's
// own print, whose unrolled transition has the iteration's condition
// (i < n, the inner test over the entry value) below the outer path's.
// TRACE-LABEL: function carried
// TRACE:      created transition system creator!
// TRACE-NEXT: going to unroll:
// TRACE-NEXT: --------
// TRACE-NEXT: (< i.0 n)
// TRACE-NEXT: not (< j.0 n)
// TRACE-NEXT: init for line 24 / 24:
// TRACE-NEXT: i.0 -> (+ j.0 1 )
// TRACE-NEXT: init for line 26 / 26:
// TRACE-NEXT: j.0 -> i.0
// TRACE:      CounterTransition 1({{[0-9]+}}):
// TRACE-NEXT: i.0 -> (+ j.0 1 )
// TRACE-NEXT: j.0 -> i.0
// TRACE-NEXT: associated variable elimination: ~~~
// TRACE-NEXT: associated transition ({{[0-9]+}}): ~~~
// TRACE-NEXT: ID: {{[0-9]+}}
// TRACE-EMPTY:
// TRACE-NEXT: guards: ---
// TRACE-NEXT: (< i.0 n)
// TRACE-NEXT: ---
// TRACE-NEXT: (>= j.0 (+ i.0 1 ))
// TRACE-NEXT: (< i.0 n)
// TRACE-NEXT: (< i.0 n)
// TRACE-NEXT: not (< j.0 n)
// TRACE-NEXT: i.0 -> (+ j.0 1 )
// TRACE-NEXT: j.0 -> i.0
