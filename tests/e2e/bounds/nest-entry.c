void close_gap(int x, int y) {
  while (x < y) {
    if (x % 2 == 0)
      x++;
    else
      y--;
  }
}

void never_ends(int i, int n) {
  while (i < n) {
    if (i % 2 == 0) {
      i++;
      n++;
    } else {
      i += 2;
      n += 2;
    }
  }
}

void from_half(int n) {
  int i = n / 2;
  while (i < n)
    i++;
}

void first_pass(int n) {
  int again = 1;
  while (again > 0) {
    again = 0;
    while (n > 0) {
      n--;
      again = 1;
    }
  }
}

void one_after_another(int n) {
  int i = 0;
  while (i < n)
    i++;
  int j = i;
  while (j > 0)
    j--;
}

int pick(void);

void at_most_once(int x, int last) {
  while (x > 1 && -2 * x == last) {
    last = x;
    x = pick();
  }
}
// The code above keeps its lines: the loop names are their header lines.
//
// The default method per loop nest (-zExpressBoundsAtSCCHeader). Each nest
// is bounded over the values it is entered with, as whole-function mode
// bounds it over the function's parameters: a counter the nest changes is
// no constant of the nest but starts from its value on entry (n / 2 in
// from_half, i as the first loop leaves it in one_after_another). Entering
// counts once at the outermost loop; in first_pass it is the value of again
// on entry, which no step of the nest sets, that makes the first pass.
// Either end of close_gap moves towards the other; never_ends may run
// forever and gets no bound, neither for its loop nor for its nest. No pass
// of at_most_once can follow another: its one pass and the entry, in its
// loop and in its total.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zPrintFunctionBound -zPrintComplexity %t.bc > %t.out
// RUN: FileCheck %s --check-prefix=NEST --match-full-lines --strict-whitespace < %t.out
// NEST-LABEL: Function close_gap
// NEST-EMPTY:
// NEST-NEXT:  line 2 / 2
// NEST-NEXT:  1 + max(0, (y - x))
// NEST-NEXT:  O(n^1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 1 + max(0, (y - x))
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(n^1)
// NEST-EMPTY:
// NEST-LABEL: Function never_ends
// NEST-EMPTY:
// NEST-NEXT:  line 11 / 11
// NEST-NEXT:  {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: {{.\[37;31m}}FAILED{{.\[0m}}
// NEST-EMPTY:
// NEST-LABEL: Function from_half
// NEST-EMPTY:
// NEST-NEXT:  line 24 / 24
// NEST-NEXT:  1 + max(0, (n - ((n) / 2)))
// NEST-NEXT:  O(n^1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 1 + max(0, (n - ((n) / 2)))
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(n^1)
// NEST-EMPTY:
// NEST-LABEL: Function first_pass
// NEST-EMPTY:
// NEST-NEXT:  line 30 / 30
// NEST-NEXT:  1 + max(n, 0)
// NEST-NEXT:  O(n^1)
// NEST-NEXT:    line 32 / 32
// NEST-NEXT:    max(n, 0)
// NEST-NEXT:    O(n^1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 1 + max(n, 0) + max(n, 0)
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(n^1)
// NEST-EMPTY:
// NEST-LABEL: Function one_after_another
// NEST-EMPTY:
// NEST-NEXT:  line 44 / 44
// NEST-NEXT:  1 + max(i, 0)
// NEST-NEXT:  O(n^1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 1 + max(i, 0)
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(n^1)
// NEST-NEXT:  line 41 / 41
// NEST-NEXT:  1 + max(n, 0)
// NEST-NEXT:  O(n^1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 1 + max(n, 0)
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(n^1)
// NEST-LABEL: Function at_most_once
// NEST-EMPTY:
// NEST-NEXT:  line 51 / 51
// NEST-NEXT:  2
// NEST-NEXT:  O(1)
// NEST-EMPTY:
// NEST-NEXT:Total Bound: 2
// NEST-EMPTY:
// NEST-NEXT:Total Complexity: O(1)
// NEST-NOT:{{.}}
