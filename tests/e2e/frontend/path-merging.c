void merge(int n, int a) {
  int i = 0;
  while (i < n) {
    if (a > 0)
      i += 1;
    else
      i += 1;
  }
}

void differ(int n, int a) {
  int i = 0;
  while (i < n) {
    if (a > 0)
      i += 1;
    else
      i += 2;
  }
}

// Path merging: from pathMergingLimit paths of a connection on, paths with
// equal substitutions become one path guarded by the disjunction of what
// lies below their common condition set. Both loops have two paths.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -connect -print-number-of-paths -print-abstract-program -path-merging-limit=3 | FileCheck --match-full-lines %s --check-prefix=BELOW
// RUN: %inspect %t.bc -connect -print-number-of-paths -print-abstract-program -path-merging-limit=2 | FileCheck --match-full-lines %s --check-prefix=AT

// Below the limit every path stays on its own.
// BELOW-LABEL: function merge
// BELOW:      paths of loop line 3 / 3: 2
// BELOW-NEXT: incons paths of loop line 3 / 3: 0
// BELOW-NEXT: variables of loop line 3 / 3: 1
// BELOW-NEXT: pathsubstitutions of loop line 3 / 3: 1
// BELOW:      incoming paths from line 3 / 3
// BELOW-NEXT: # paths: 2
// BELOW-NEXT: --------
// BELOW-NEXT: not (> a 0)
// BELOW-NEXT: (< i n)
// BELOW:      Constraints on Variables:
// BELOW-NEXT: --------
// BELOW-NEXT: --------
// BELOW-NEXT: (> a 0)
// BELOW-NEXT: (< i n)
// BELOW-LABEL: function differ
// BELOW:      paths of loop line 13 / 13: 2

// At the limit the two equal paths merge under the loop guard; paths with
// different substitutions stay apart.
// AT-LABEL: function merge
// AT:      paths of loop line 3 / 3: 1
// AT-NEXT: incons paths of loop line 3 / 3: 0
// AT-NEXT: variables of loop line 3 / 3: 1
// AT-NEXT: pathsubstitutions of loop line 3 / 3: 1
// AT:      incoming paths from line 3 / 3
// AT-NEXT: # paths: 1
// AT-NEXT: --------
// AT-NEXT: (or (> a 0) not (> a 0) )
// AT-NEXT: (< i n)
// AT-NEXT: init for line 3 / 3:
// AT-NEXT: i -> (+ i 1 )
// AT-NEXT: Constraints on Variables:
// AT-NEXT: --------
// AT-NEXT: Vars:
// AT-LABEL: function differ
// AT:      paths of loop line 13 / 13: 2
// AT-NEXT: incons paths of loop line 13 / 13: 0
// AT-NEXT: variables of loop line 13 / 13: 1
// AT-NEXT: pathsubstitutions of loop line 13 / 13: 2
// AT:      incoming paths from line 13 / 13
// AT-NEXT: # paths: 2
// AT-NEXT: --------
// AT-NEXT: (> a 0)
// AT-NEXT: (< i n)
// AT-NEXT: init for line 13 / 13:
// AT-NEXT: i -> (+ i 1 )
// AT:      Constraints on Variables:
// AT-NEXT: --------
// AT-NEXT: --------
// AT-NEXT: not (> a 0)
// AT-NEXT: (< i n)
// AT-NEXT: init for line 13 / 13:
// AT-NEXT: i -> (+ i 2 )
