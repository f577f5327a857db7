void count(int n) {
  int i = 0;
  while (i < n)
    i++;
}

void down(unsigned n) {
  unsigned i = n;
  while (i > 0)
    i--;
}

void contradict(int n) {
  int i = 0;
  while (i < n) {
    if (i >= n)
      i--;
    else
      i++;
  }
}

void nested(int n, int m) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      ;
}

// The guarded paths of whole-function analyses, with the path counts the
// pipeline prints: the paths into each loop from the entry and around it,
// consistent and inconsistent.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -connect -print-number-of-paths -print-abstract-program | FileCheck --match-full-lines %s

// A single loop: one path to it, one around it, none inconsistent. The
// entry path carries no condition; the loop path the loop's guard.
// CHECK-LABEL: function count
// CHECK:      paths to loop line 3 / 3: 1
// CHECK-NEXT: incons paths to loop line 3 / 3: 0
// CHECK-NEXT: paths of loop line 3 / 3: 1
// CHECK-NEXT: incons paths of loop line 3 / 3: 0
// CHECK-NEXT: variables of loop line 3 / 3: 1
// CHECK-NEXT: pathsubstitutions of loop line 3 / 3: 1
// CHECK:      control location: line 3 / 3
// CHECK-NEXT: incoming paths from line 3
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: init for line 3 / 3:
// CHECK-NEXT: i -> 0
// CHECK-NEXT: Constraints on Variables:
// CHECK-NEXT: --------
// CHECK-NEXT: incoming paths from line 3 / 3
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 3 / 3:
// CHECK-NEXT: i -> (+ i 1 )
// CHECK-NEXT: Constraints on Variables:
// CHECK-NEXT: --------
// CHECK-NEXT: Vars:
// CHECK-NEXT:   i.0

// An unsigned value bound by a substitution is known to be at least 0: the
// entry path learns n >= 0, the loop path i >= 0 (its own condition, printed
// before the shared loop guard).
// CHECK-LABEL: function down
// CHECK:      paths of loop line 9 / 9: 1
// CHECK-NEXT: incons paths of loop line 9 / 9: 0
// CHECK:      control location: line 9 / 9
// CHECK-NEXT: incoming paths from line 9
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (>= n 0)
// CHECK-NEXT: init for line 9 / 9:
// CHECK-NEXT: i -> n
// CHECK:      incoming paths from line 9 / 9
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (>= i 0)
// CHECK-NEXT: (> i 0)
// CHECK-NEXT: init for line 9 / 9:
// CHECK-NEXT: i -> (+ i -1 )

// The branch that contradicts the loop guard is filed as inconsistent.
// CHECK-LABEL: function contradict
// CHECK:      paths of loop line 15 / 15: 1
// CHECK-NEXT: incons paths of loop line 15 / 15: 1
// CHECK:      incoming paths from line 15 / 15
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: not (>= i n)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 15 / 15:
// CHECK-NEXT: i -> (+ i 1 )
// CHECK:      inconsistent incoming paths from line 15 / 15
// CHECK-NEXT: # inconsistent paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (>= i n)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 15 / 15:
// CHECK-NEXT: i -> (+ i -1 )

// Nested loops: the outer loop's path passes the inner header, whose
// substitution it records, and leaves the inner loop by its exit condition.
// The inner header is reached from the outer one without paths of its own.
// CHECK-LABEL: function nested
// CHECK:      paths to loop line 24 / 24: 1
// CHECK-NEXT: incons paths to loop line 24 / 24: 0
// CHECK-NEXT: paths of loop line 24 / 24: 1
// CHECK-NEXT: incons paths of loop line 24 / 24: 0
// CHECK-NEXT: variables of loop line 24 / 24: 1
// CHECK-NEXT: pathsubstitutions of loop line 24 / 24: 1
// CHECK-NEXT: paths of loop line 25 / 25: 1
// CHECK-NEXT: incons paths of loop line 25 / 25: 0
// CHECK:      incoming paths from line 24 / 24
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (< i n)
// CHECK-NEXT: not (< j m)
// CHECK-NEXT: init for line 24 / 24:
// CHECK-NEXT: i -> (+ i 1 )
// CHECK-NEXT: init for line 25 / 25:
// CHECK-NEXT: j -> 0
// CHECK:      control location: line 25 / 25
// CHECK-NEXT: incoming paths from line 25 / 25
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (< j m)
// CHECK-NEXT: init for line 25 / 25:
// CHECK-NEXT: j -> (+ j 1 )
