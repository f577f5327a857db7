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

void twice(int x, int n) {
  while (x < n)
    x = 2 * x;
}

void differ(int x, int y) {
  while (x != y)
    x--;
}

// What mirzel prints when the older termination analysis makes the proofs.
// Its norms are differences of the guards' sides, each ranking function
// component a norm minus its lower bound: for i < n the norm n - i over 0.
// x++ under x > 0 raises the only norm x - 0, so that proof fails.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o o.bc
// RUN: %mirzel_test --set oldTermination=true -zPrintRankingFunction o.bc | sed 's/\x1b/<ESC>/g' > rf.out
// RUN: FileCheck %s --check-prefix=RF --match-full-lines --strict-whitespace < rf.out
// RF-LABEL: Function count
// RF-EMPTY:
// RF-NEXT:    line 2 / 2
// RF-NEXT:      (- (- n i) 0)
// RF-LABEL: Function diverge
// RF-EMPTY:
// RF-NEXT:    line 7 / 7
// RF-NEXT:    <ESC>[37;31mFAILED<ESC>[0m to compute RF  ( RFComputationFailed)
// RF-LABEL: Function halve
// RF-EMPTY:
// RF-NEXT:    line 13 / 13
// RF-NEXT:      (- (- x1 1) 0)
// RF-LABEL: Function twice
// RF-EMPTY:
// RF-NEXT:    line 21 / 21
// RF-NEXT:    <ESC>[37;31mFAILED<ESC>[0m to compute RF  ( RFComputationFailed)
// RF-LABEL: Function differ
// RF-EMPTY:
// RF-NEXT:    line 26 / 26
// RF-NEXT:    <ESC>[37;31mFAILED<ESC>[0m to compute RF  ( RFComputationFailed)
//
// The bounds that the default bound method takes from those proofs.
// RUN: %mirzel_test --set oldTermination=true -zPrintFunctionBound o.bc | sed 's/\x1b/<ESC>/g' > bound.out
// RUN: FileCheck %s --check-prefix=BOUND --match-full-lines --strict-whitespace < bound.out
// BOUND-LABEL: Function count
// BOUND-EMPTY:
// BOUND-NEXT:    line 2 / 2
// BOUND-NEXT:    1 + max(n, 0)
// BOUND-EMPTY:
// BOUND-NEXT:Total Bound: 1 + max(n, 0)
// BOUND-LABEL: Function diverge
// BOUND:Total Bound: <ESC>[37;31mFAILED<ESC>[0m
// BOUND-LABEL: Function halve
// BOUND-EMPTY:
// BOUND-NEXT:    line 13 / 13
// BOUND-NEXT:    1 + max(0, (x + -1))
// BOUND-LABEL: Function twice
// BOUND:Total Bound: <ESC>[37;31mFAILED<ESC>[0m
// BOUND-LABEL: Function differ
// BOUND:Total Bound: <ESC>[37;31mFAILED<ESC>[0m
//
// With the optimistic assumptions, x := 2 * x assumes x > 0, which makes
// n - x fall, and x /= y assumes x >= y, the direction in which x - y
// falls; both proofs succeed. The older analysis keeps these assumptions
// among its statistics and in its working guards, so no bound line names
// them. x := x / 2 assumes x > 0 too, which the guard x > 1 already gives.
// RUN: %mirzel_test --set oldTermination=true -zEnableOptimisticAssumptionsOnTermination o.bc | sed 's/\x1b/<ESC>/g' > optimistic.out
// RUN: FileCheck %s --check-prefix=OPTIMISTIC --match-full-lines --strict-whitespace < optimistic.out
// OPTIMISTIC-LABEL: Function halve
// OPTIMISTIC-EMPTY:
// OPTIMISTIC-NEXT:    line 13 / 13
// OPTIMISTIC-NEXT:    1 + max(0, (x + -1))
// OPTIMISTIC-LABEL: Function twice
// OPTIMISTIC-EMPTY:
// OPTIMISTIC-NEXT:    line 21 / 21
// OPTIMISTIC-NEXT:    1 + max(0, (n - x))
// OPTIMISTIC-LABEL: Function differ
// OPTIMISTIC-EMPTY:
// OPTIMISTIC-NEXT:    line 26 / 26
// OPTIMISTIC-NEXT:    1 + max(0, (x - y))
//
// The assumption x >= y joins the guards of the loop's size-change
// relation, where the debug output shows it; without the option the
// relation keeps the loop's own guard alone.
// RUN: %mirzel_test --set oldTermination=true -zEnableOptimisticAssumptionsOnTermination --set debugLevel=1 -zF=differ o.bc > debug.out
// RUN: FileCheck %s --check-prefix=DEBUG --match-full-lines < debug.out
// RUN: %mirzel_test --set oldTermination=true --set debugLevel=1 -zF=differ o.bc > debug-plain.out
// RUN: FileCheck %s --check-prefix=DEBUG-PLAIN --match-full-lines < debug-plain.out
// DEBUG:going to abstract transition system of loop ? for rf computation
// DEBUG-NEXT:abstracting transition 1
// DEBUG-NEXT:abstracted transition: 
// DEBUG-NEXT:guards: 
// DEBUG-NEXT:(>= x1 y)
// DEBUG-NEXT:(/= x1 y)
// DEBUG:gecross: 
// DEBUG-NEXT:(- x1 y) 0
// DEBUG-PLAIN:abstracted transition: 
// DEBUG-PLAIN-NEXT:guards: 
// DEBUG-PLAIN-NEXT:(/= x1 y)
// DEBUG-PLAIN-NEXT:gt: 
// DEBUG-PLAIN:gecross: 
// DEBUG-PLAIN-NEXT:ltcross: 
