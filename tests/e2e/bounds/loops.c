void count_up(int n) {
  for (int i = 0; i < n; i++) {
  }
}

void count_down(int n) {
  for (int i = n; i > 0; i--) {
  }
}

void step_two(int n) {
  for (int i = 0; i < n; i += 2) {
  }
}

void symbolic_step(int n, int s) {
  if (s <= 0)
    return;
  for (int i = 0; i < n; i += s) {
  }
}

void nested_reset(int n, int m) {
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++) {
    }
}

void amortised(int n) {
  int j = 0;
  for (int i = 0; i < n; i++)
    while (j < i)
      j++;
}

void in_sequence(int n, int m) {
  for (int i = 0; i < n; i++) {
  }
  for (int j = 0; j < m; j++) {
  }
}

void over_unsigned(unsigned n) {
  for (unsigned i = 0; i < n; i++) {
  }
}

void diverge(int x) {
  while (x > 0)
    x++;
}

int weight(int v);

int with_call(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += weight(i);
  return s;
}
// The code above keeps its lines: the loop names are their header lines.
//
// Bounds end to end for the basic loop shapes, in whole-function mode:
// outermost loops stand at 4 blanks, inner loops at 6. A counting loop's
// header runs once more than its body: the artificial counter of the entry
// adds 1. Step 2 gets the bound of step 1; a symbolic step and a loop that
// only moves away from its exit get no ranking function. The inner counter
// that is not reset is bounded by n over the whole run, not per outer
// iteration. The function's total counts the entry once.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc > %t.default
// RUN: FileCheck %s --check-prefix=DEFAULT --match-full-lines --strict-whitespace < %t.default
// RUN: %mirzel -zPrintFunctionBound -zPrintComplexity %t.bc > %t.total
// RUN: FileCheck %s --check-prefix=TOTAL --match-full-lines --strict-whitespace < %t.total
// RUN: %mirzel -zCompetitionOutput %t.bc > %t.competition
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < %t.competition
//
// Without further options only the per-loop lines are printed.
// DEFAULT-NOT: Total
// DEFAULT-LABEL: Function count_up
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 2 / 2
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function count_down
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 7 / 7
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function step_two
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 12 / 12
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function symbolic_step
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 19 / 19
// DEFAULT-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function nested_reset
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 24 / 24
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NEXT:      line 25 / 25
// DEFAULT-NEXT:      max(m, 0) × max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function amortised
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 31 / 31
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NEXT:      line 32 / 32
// DEFAULT-NEXT:      1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function in_sequence
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 37 / 37
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NEXT:    line 39 / 39
// DEFAULT-NEXT:    1 + max(m, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function over_unsigned
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 44 / 44
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function diverge
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 49 / 49
// DEFAULT-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// DEFAULT-EMPTY:
// DEFAULT-LABEL: Function with_call
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 57 / 57
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-NOT:{{.}}
//
// With the function's total bound and complexity: each loop gets a third
// line with its degree; a failed loop fails the function's total.
// TOTAL-LABEL: Function count_up
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 2 / 2
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function count_down
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 7 / 7
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function step_two
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 12 / 12
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function symbolic_step
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 19 / 19
// TOTAL-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: {{.\[37;31m}}FAILED{{.\[0m}}
// TOTAL-EMPTY:
// TOTAL-LABEL: Function nested_reset
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 24 / 24
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-NEXT:      line 25 / 25
// TOTAL-NEXT:      max(m, 0) × max(n, 0)
// TOTAL-NEXT:      O(n^2)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(m, 0) × max(n, 0) + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^2)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function amortised
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 31 / 31
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-NEXT:      line 32 / 32
// TOTAL-NEXT:      1 + max(n, 0)
// TOTAL-NEXT:      O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 2 + 2 × max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function in_sequence
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 37 / 37
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-NEXT:    line 39 / 39
// TOTAL-NEXT:    1 + max(m, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(m, 0) + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function over_unsigned
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 44 / 44
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-EMPTY:
// TOTAL-LABEL: Function diverge
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 49 / 49
// TOTAL-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: {{.\[37;31m}}FAILED{{.\[0m}}
// TOTAL-EMPTY:
// TOTAL-LABEL: Function with_call
// TOTAL-EMPTY:
// TOTAL-NEXT:    line 57 / 57
// TOTAL-NEXT:    1 + max(n, 0)
// TOTAL-NEXT:    O(n^1)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Bound: 1 + max(n, 0)
// TOTAL-EMPTY:
// TOTAL-NEXT:Total Complexity: O(n^1)
// TOTAL-NOT:{{.}}
//
// The competition line alone, one per function in the module's order.
// COMPETITION:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,?)
// COMPETITION-NEXT:WORST_CASE(?,O(n^2))
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NEXT:WORST_CASE(?,?)
// COMPETITION-NEXT:WORST_CASE(?,O(n^1))
// COMPETITION-NOT:{{.}}
