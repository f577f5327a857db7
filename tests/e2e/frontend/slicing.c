int diamond(int n, int m) {
  int i = 0;
  while (i < n) {
    if (i > m) {
      if (i > 7)
        i = i + 3;
    } else {
      i = i + 1;
    }
    i = i + 1;
  }
  return i;
}

int merged(int n, int m) {
  int i = 0, k = 0;
  while (i < n) {
    if (m > 0)
      k++;
    i++;
  }
  return i;
}

int cases(int n) {
  int i = 0;
  while (i < n) {
    switch (i % 4) {
    case 1:
    case 2:
      i += 1;
      break;
    case 3:
      i += 3;
      break;
    default:
      i += 5;
    }
  }
  return i;
}

// The slice of each loop's connector: the decision level of every block
// whose decision the paths may need ("merged" when decisionLevelLimit left
// it out) and the number of path prefixes per target location.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -paths -print-slices | FileCheck --match-full-lines %s
// RUN: %inspect %t.bc -values=false -paths -print-slices -function=diamond \
// RUN:   -decision-level-limit=2 | FileCheck --match-full-lines %s --check-prefix=LIMIT2
// RUN: %inspect %t.bc -values=false -paths -print-slices -function=diamond \
// RUN:   -decision-level-limit=1 | FileCheck --match-full-lines %s --check-prefix=LIMIT1
// RUN: %inspect %t.bc -values=false -paths -function=cases \
// RUN:   -print-abstract-program | FileCheck --match-full-lines %s --check-prefix=SWITCH

// The loop guard has level 1, the outer if 2, the inner if 3. The header's
// PHI node takes values from three ways around the loop.
// CHECK-LABEL: function diamond
// CHECK:      connector line 3 / 3
// CHECK-NEXT:   level 1 while.cond
// CHECK-NEXT:   level 2 while.body
// CHECK-NEXT:   level 3 if.then
// CHECK-NEXT:   prefixes to line 3 / 3: 3
// CHECK-NEXT: connector line 3
// CHECK:        prefixes to line 3 / 3: 1

// The branch on m decides nothing the loop carries: its sides merge.
// CHECK-LABEL: function merged
// CHECK:      connector line 17 / 17
// CHECK-NEXT:   level 1 while.cond
// CHECK-NEXT:   prefixes to line 17 / 17: 1

// Cases 1 and 2 share a destination: one prefix takes that edge.
// CHECK-LABEL: function cases
// CHECK:      connector line 27 / 27
// CHECK-NEXT:   level 1 while.cond
// CHECK-NEXT:   level 2 while.body
// CHECK-NEXT:   prefixes to line 27 / 27: 3

// A lower limit keeps the levels but not the deeper decisions; the blocks
// the header's PHI node reads from stay apart, without their conditions.
// LIMIT2:      connector line 3 / 3
// LIMIT2-NEXT:   level 1 while.cond
// LIMIT2-NEXT:   level 2 while.body
// LIMIT2-NEXT:   level 3 if.then merged
// LIMIT2-NEXT:   prefixes to line 3 / 3: 3
// LIMIT1:      connector line 3 / 3
// LIMIT1-NEXT:   level 1 while.cond
// LIMIT1-NEXT:   level 2 while.body merged
// LIMIT1-NEXT:   level 3 if.then merged
// LIMIT1-NEXT:   prefixes to line 3 / 3: 3

// The edge to the default carries every case's inequality; an edge to a
// case's block the equality of every case leading there, so the prefix
// into the block of cases 1 and 2 carries = 1 or = 2.
// SWITCH:      incoming paths from line 27 / 27
// SWITCH-NEXT: # paths: 3
// SWITCH-NEXT: --------
// SWITCH-NEXT: (and (/= (% i 4) 1) (/= (% i 4) 2) (/= (% i 4) 3) )
// SWITCH-NEXT: (< i n)
// SWITCH-NEXT: init for line 27 / 27:
// SWITCH-NEXT: i -> (+ i 5 )
// SWITCH-NEXT: Constraints on Variables:
// SWITCH-NEXT: --------
// SWITCH-NEXT: --------
// SWITCH-NEXT: (= (% i 4) 3)
// SWITCH-NEXT: (< i n)
// SWITCH-NEXT: init for line 27 / 27:
// SWITCH-NEXT: i -> (+ i 3 )
// SWITCH-NEXT: Constraints on Variables:
// SWITCH-NEXT: --------
// SWITCH-NEXT: --------
// SWITCH-NEXT: (or (= (% i 4) 1) (= (% i 4) 2) )
// SWITCH-NEXT: (< i n)
// SWITCH-NEXT: init for line 27 / 27:
// SWITCH-NEXT: i -> (+ i 1 )
