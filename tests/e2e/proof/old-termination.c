// The older termination analysis, which only the configuration selects.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -prove --set oldTermination=true | FileCheck %s
// RUN: %inspect %t.bc -values=false -prove --set oldTermination=true \
// RUN:   --set disableArithmeticAssumptions=false \
// RUN:   --set disableAssumptionsOnMultAndDiv=false | FileCheck %s --check-prefix=OPTIMISTIC
// RUN: %inspect %t.bc -values=false -prove --set oldTermination=true \
// RUN:   --set debugLevel=1 -function count | FileCheck %s --check-prefix=DEBUG

void count(int n) {
  for (int i = 0; i < n; i++) {
  }
}

void diverge(int x) {
  while (x > 0)
    x++;
}

int halve(int x) {
  int s = 0;
  while (x > 1) {
    x = x / 2;
    s++;
  }
  return s;
}

void differ(int x, int y) {
  while (x != y)
    x--;
}

// The guard i < n gives the norm n - i; the artificial counter of the
// entry, 1 - .artX, comes first.
// CHECK-LABEL: function count
// CHECK:      termination proof over 2 counter transitions
// CHECK-NEXT: termination proved; norm candidates 2, relations 2
// CHECK-NEXT: ranking function:
// CHECK-NEXT:   MultSCC:
// CHECK-NEXT:    (- 1 )
// CHECK-NEXT:    (- n i)
// CHECK-NOT:  assumption:
//
// x - 0 only grows: no norm is bounded on the loop's transition.
// CHECK-LABEL: function diverge
// CHECK:      termination not proved
// CHECK:      FAILED (SCCSys)
// CHECK-NEXT: a transition without bounded norm
//
// Without "zEnableOptimisticAssumptionsOnTermination" the driver makes no
// assumptions: x - y cannot be bounded on x /= y.
// CHECK-LABEL: function halve
// CHECK:      termination proved
// CHECK-NOT:  assumption:
// CHECK-LABEL: function differ
// CHECK:      termination not proved
// CHECK-NOT:  assumption:
// CHECK:      a transition without bounded norm

// With the option's settings: x / 2 assumes x > 0, and x /= y assumes the
// direction in which x - y falls.
// OPTIMISTIC-LABEL: function count
// OPTIMISTIC-NOT:   assumption:
// OPTIMISTIC-LABEL: function halve
// OPTIMISTIC:       termination proved
// OPTIMISTIC:       assumption: x1> 0
// OPTIMISTIC-LABEL: function differ
// OPTIMISTIC:       termination proved
// OPTIMISTIC:          (- x1 y)
// OPTIMISTIC-NEXT:  assumption: (>= x1 y)
// OPTIMISTIC-NOT:   a transition without bounded norm

// DEBUG:      going to abstract transition system of loop ? for rf computation
// DEBUG-NEXT: abstracting transition 1
// DEBUG-NEXT: abstracted transition:
// DEBUG:      abstracting transition 2
// DEBUG-NEXT: abstracted transition:
// DEBUG-NOT:  contextualize!!
// DEBUG:      termination proved
