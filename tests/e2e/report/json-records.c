int count(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += i;
  return s;
}

int nested(int n, int m) {
  int s = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      s++;
  return s;
}

void diverge(int x) {
  while (x > 0)
    x++;
}

int flat(int a) { return a + 1; }

void swing(int x, int y) {
  while (x > 0) {
    x = x + y;
    if (y < -6) y = 0; else y = -y - 1;
  }
}

void ten(void) {
  for (int i = 0; i < 10; i++) {
  }
}

int tangled(int n, int c) {
  int i = 0;
  if (c)
    goto second;
first:
  i++;
second:
  i++;
  if (i < n)
    goto first;
  return i;
}

// The JSON records of a run: one object per line after a first line end,
// whatever the names and bound texts hold ("×" among them). A bound record
// carries the function's total bound with its degree and variable count; a
// loop without ranking function makes the record "norf", one whose bound
// alone fails "nobound"; with -zPrintRankingFunction there is no bound.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o j.bc
// RUN: %mirzel -zSaveFunctionResultsInJSONTo=f.json j.bc > /dev/null
// RUN: %mirzel -zPrintRankingFunction -zSaveFunctionResultsInJSONTo=f.json j.bc > /dev/null
// RUN: python3 %S/../Inputs/json_records.py f.json > f.out
// RUN: FileCheck %s --check-prefix=FUNCTIONS --match-full-lines --strict-whitespace < f.out
// FUNCTIONS:count: bound [1 + max(n, 0)] degree 1 variables 1
// FUNCTIONS-NEXT:nested: bound [1 + max(m, 0) × max(n, 0) + max(n, 0)] degree 2 variables 2
// FUNCTIONS-NEXT:diverge: nobound norf
// FUNCTIONS-NEXT:flat: noloops
// FUNCTIONS-NEXT:swing: nobound
// FUNCTIONS-NEXT:ten: bound [11] degree 0 variables 0
// FUNCTIONS-NEXT:tangled: irreducible
// FUNCTIONS-NEXT:count: nobound
// FUNCTIONS-NEXT:nested: nobound
// FUNCTIONS-NEXT:diverge: nobound norf
// FUNCTIONS-NEXT:flat: noloops
// FUNCTIONS-NEXT:swing: nobound
// FUNCTIONS-NEXT:ten: nobound
// FUNCTIONS-NEXT:tangled: irreducible
// FUNCTIONS-NOT:{{.}}
//
// The loop file, which only a test sets: one entry per loop, named by its
// header and back-jump lines, with the loop's own bound. A loop whose bound
// has a lower degree than the number of entries around it (the function's
// entry counts) is marked amortized.
// RUN: %mirzel_test --set fileToSaveLoopResults=l.json --set saveResultsInJSON=true j.bc > /dev/null
// RUN: python3 %S/../Inputs/json_records.py l.json > l.out
// RUN: FileCheck %s --check-prefix=LOOPS --match-full-lines --strict-whitespace < l.out
// LOOPS:count: loops 3 bound [1 + 1 × max(0, (n + 0))] degree 1 variables 1
// LOOPS-NEXT:nested: loops 10 bound [1 + 1 × max(0, (n + 0))] degree 1 variables 1; 11 bound [max(0, (m + 0)) × max(0, (n + 0))] degree 2 variables 2
// LOOPS-NEXT:diverge: loops 17 nobound norf
// LOOPS-NEXT:swing: loops 24 nobound
// LOOPS-NEXT:ten: loops 31 bound [1 + 1 × max(0, (0 + 10))] degree 0 variables 0 amortized
// LOOPS-NEXT:tangled: irreducible resultforallloops
// LOOPS-NOT:{{.}}
//
// A file that cannot be opened costs its records and a warning, not the run.
// RUN: %mirzel -zSaveFunctionResultsInJSONTo=no-such-dir/f.json j.bc > lost.out 2> lost.err
// RUN: FileCheck %s --check-prefix=LOST < lost.err
// LOST: warning: cannot write the result file 'no-such-dir/f.json'
