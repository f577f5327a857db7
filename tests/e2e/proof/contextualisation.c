void alternate(int n) {
  int i = 0;
  _Bool f = 0;
  while (i < n) {
    if (f) {
      i++;
      f = 0;
    } else {
      f = 1;
    }
  }
}

// The step that only sets the flag has no norm of its own, so the proof
// over one location fails; but it never follows itself, and the counting
// step never follows itself either: contextualisation proves termination.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -prove -pretty-printed 1 -debug-level 1 \
// RUN:   | FileCheck --match-full-lines %s
// RUN: %inspect %t.bc -values=false -prove -pretty-printed 1 -debug-level 1 \
// RUN:   -never-contextualize | FileCheck --match-full-lines %s --check-prefix=NEVER

// CHECK:      termination proof over 3 counter transitions
// CHECK:      contextualize!!
// CHECK-NEXT: CONTEXTUALIZATION: adding edge from transition [[SET:[0-9]+]] to transition [[COUNT:[0-9]+]]
// CHECK-NEXT: CONTEXTUALIZATION: adding edge from transition [[SET]] to transition [[ENTRY:[0-9]+]]
// CHECK-NEXT: CONTEXTUALIZATION: adding edge from transition [[COUNT]] to transition [[SET]]
// CHECK-NEXT: CONTEXTUALIZATION: adding edge from transition [[COUNT]] to transition [[ENTRY]]
// CHECK-NEXT: CONTEXTUALIZATION: adding edge from transition [[ENTRY]] to transition [[SET]]
// CHECK-NEXT: termination proved; norm candidates 2, relations 3

// NEVER-NOT:  contextualize!!
// NEVER:      termination not proved; norm candidates 2, relations 3
