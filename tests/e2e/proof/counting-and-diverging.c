void count(int n) {
  for (int i = 0; i < n; i++) {
  }
}

void diverge(int x) {
  while (x > 0)
    x++;
}

// The termination proof of whole-function analyses.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -prove -pretty-printed 1 | FileCheck %s
// RUN: %inspect %t.bc -values=false -prove -pretty-printed 1 -debug-level 1 \
// RUN:   | FileCheck %s --check-prefix=DEBUG

// A counting loop proves with two levels: the artificial counter of the
// outer loop, which the entry transition raises to 1, then i towards n.
// CHECK-LABEL: function count
// CHECK:      termination proof over 2 counter transitions
// CHECK-NEXT: termination proved; norm candidates 2, relations 2
// CHECK-NEXT: ranking function:
// CHECK-NEXT:   MultSCC:
// CHECK-NEXT:    .artX * -1
// CHECK-NEXT:    i.0 * -1

// A loop that only moves away from its bound has no norm on its own
// transition; contextualisation cannot help either.
// CHECK-LABEL: function diverge
// CHECK:      termination proof over 2 counter transitions
// CHECK-NEXT: termination not proved; norm candidates 1, relations 2
// CHECK-NEXT: ranking function:
// CHECK-NEXT:   MultSCC:
// CHECK-NEXT:    .artX * -1
// CHECK-NEXT:    sumcommon:
// CHECK-NEXT:     1
// CHECK-NEXT: FAILED (SCCSys)

// The abstracted relations: i increases towards n on the loop path and
// stays on the entry path, which sets the artificial counter.
// DEBUG-LABEL: function count
// DEBUG:      abstracted transition:
// DEBUG:      gt:
// DEBUG-NEXT: .artX
// DEBUG:      lecross:
// DEBUG-NEXT: .artX 1
// DEBUG:      abstracted transition:
// DEBUG:      gt:
// DEBUG-NEXT: i.0
// DEBUG:      eq:
// DEBUG-NEXT: .artX
// DEBUG:      lecross:
// DEBUG-NEXT: i.0 n
// DEBUG-NOT:  contextualize!!
// DEBUG:      termination proved

// The failed proof is contextualised: every pair of transitions that can
// follow each other becomes an edge.
// DEBUG-LABEL: function diverge
// DEBUG:      contextualize!!
// DEBUG-NEXT: CONTEXTUALIZATION: adding edge from transition [[LOOP:[0-9]+]] to transition [[LOOP]]
// DEBUG-NEXT: CONTEXTUALIZATION: adding edge from transition [[LOOP]] to transition [[ENTRY:[0-9]+]]
// DEBUG-NEXT: CONTEXTUALIZATION: adding edge from transition [[ENTRY]] to transition [[LOOP]]
// DEBUG-NEXT: termination not proved
