void count(int n) {
  for (int i = 0; i < n; i++) {
  }
}

void nested(int n, int m) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) {
    }
}

void sequence(int n, int m) {
  for (int i = 0; i < n; i++) {
  }
  for (int j = 0; j < m; j++) {
  }
}

void diverge(int x) {
  while (x > 0)
    x++;
}

// The ranking function of every loop in place of its bound. Each loop's
// lines stand two blanks per level deep (outermost loops at level 2 below
// the function's entry); a component line brings two blanks of its own
// and ends the loop's text with an empty line. In whole-function mode the
// first component, the counter of the function's entry, is not printed:
// an inner loop shows its outer loop's component, then its own.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o rf.bc
// RUN: %mirzel -zPrintRankingFunction -zPrintFunctionBound rf.bc | sed 's/\x1b/<ESC>/g' > rf.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < rf.out
// CHECK-LABEL: Function count
// CHECK-EMPTY:
// CHECK-NEXT:    line 2 / 2
// CHECK-NEXT:      (+ n (× i -1 ) )
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: Function nested
// CHECK-EMPTY:
// CHECK-NEXT:    line 7 / 7
// CHECK-NEXT:      (+ n (× i -1 ) )
// CHECK-EMPTY:
// CHECK-NEXT:      line 8 / 8
// CHECK-NEXT:        (+ n (× i -1 ) )
// CHECK-NEXT:  (+ m (× j -1 ) )
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: Function sequence
// CHECK-EMPTY:
// CHECK-NEXT:    line 13 / 13
// CHECK-NEXT:      (+ n (× i -1 ) )
// CHECK-EMPTY:
// CHECK-NEXT:    line 15 / 15
// CHECK-NEXT:      (+ m (× j -1 ) )
// CHECK-EMPTY:
// CHECK-EMPTY:
// CHECK-NEXT: Function diverge
// CHECK-EMPTY:
// CHECK-NEXT:    line 20 / 20
// CHECK-NEXT:    <ESC>[37;31mFAILED<ESC>[0m to compute RF  ( RFComputationFailed)
// CHECK-NOT:{{.}}
//
// No bound is printed, not even the function's total.
// RUN: not grep -q "Total Bound" rf.out
//
// Per loop nest, the analysed outermost loop stands at level 1, and each
// nest prints its own ranking function, as in whole-function mode: the
// nests of sequence in the order they are analysed, the later loop first.
// RUN: %mirzel -zPrintRankingFunction -zExpressBoundsAtSCCHeader rf.bc | sed 's/\x1b/<ESC>/g' > nest.out
// RUN: FileCheck %s --check-prefix=NEST --match-full-lines --strict-whitespace < nest.out
// NEST-LABEL: Function count
// NEST-EMPTY:
// NEST-NEXT:  line 2 / 2
// NEST-NEXT:    (+ n (× i -1 ) )
// NEST-EMPTY:
// NEST-EMPTY:
// NEST-NEXT: Function nested
// NEST-EMPTY:
// NEST-NEXT:  line 7 / 7
// NEST-NEXT:    (+ n (× i -1 ) )
// NEST-EMPTY:
// NEST-NEXT:    line 8 / 8
// NEST-NEXT:      (+ n (× i -1 ) )
// NEST-NEXT:  (+ m (× j -1 ) )
// NEST-EMPTY:
// NEST-EMPTY:
// NEST-NEXT: Function sequence
// NEST-EMPTY:
// NEST-NEXT:  line 15 / 15
// NEST-NEXT:    (+ m (× j -1 ) )
// NEST-EMPTY:
// NEST-NEXT:  line 13 / 13
// NEST-NEXT:    (+ n (× i -1 ) )
// NEST-EMPTY:
// NEST-EMPTY:
// NEST-NEXT: Function diverge
// NEST-EMPTY:
// NEST-NEXT:  line 20 / 20
// NEST-NEXT:  <ESC>[37;31mFAILED<ESC>[0m to compute RF  ( RFComputationFailed)
// NEST-NOT:{{.}}
