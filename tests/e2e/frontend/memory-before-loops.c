// Memory written before a loop: over whole functions the bounds are over the
// values on entry, so the loop must see what the function stored before it
// (globals, statics, fields and cells of globals, locals whose address is
// taken). Per loop nest the memory on entry to the nest is the input. Two
// statics of one function keep their whole names.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc \
// RUN:   | FileCheck --match-full-lines %s --check-prefix=FUNCTION
// RUN: %mirzel -zExpressBoundsAtSCCHeader %t.bc \
// RUN:   | FileCheck --match-full-lines %s --check-prefix=NEST

int g;
struct range { int lo, hi; } r;
int cells[4];
void touch(int *p);

int set_before(int n) {
  int c = 0;
  g = n;
  for (int i = 0; i < g; i++)
    c++;
  return c;
}

int step3(int n) {
  int c = 0;
  for (g = 0; g < n; g += 3)
    c++;
  return c;
}

int field(int n) {
  int c = 0;
  r.lo = 0;
  r.hi = n;
  for (; r.lo < r.hi; r.lo++)
    c++;
  return c;
}

int cell(int n) {
  int c = 0;
  cells[2] = n;
  for (int i = 0; i < cells[2]; i++)
    c++;
  return c;
}

int local(int n) {
  int lim = 0, c = 0;
  int *p = &lim;
  *p = n;
  for (int i = 0; i < lim; i++)
    c++;
  return c;
}

int two_loops(int n) {
  int c = 0;
  g = n;
  for (int i = 0; i < g; i++)
    c++;
  g = 2 * n;
  for (int i = 0; i < g; i++)
    c++;
  return c;
}

int nest(int n) {
  int c = 0;
  g = n;
  for (int o = 0; o < n; o++) {
    for (int i = 0; i < g; i++)
      c++;
    g--;
  }
  return c;
}

// Only one branch stores: the value the loop reads is unknown.
int one_branch(int n, int m) {
  int c = 0;
  if (m > 0)
    g = n;
  for (int i = 0; i < g; i++)
    c++;
  return c;
}

// The callee may change lim after the store.
int after_call(int n) {
  int lim = n, c = 0;
  touch(&lim);
  for (int i = 0; i < lim; i++)
    c++;
  return c;
}

// A store after the loop changes nothing the loop reads.
int store_after(int n) {
  int c = 0;
  for (int i = 0; i < g; i++)
    c++;
  g = n;
  return c;
}

// The statics lo and hi of one function print under two names.
int statics(int n) {
  static int lo, hi;
  int c = 0;
  for (; lo < hi; lo++)
    c++;
  hi = n;
  return c;
}

// The callee may change every cell and field: the values of two of them on
// one line have names of their own (the value the call leaves, after the
// call's line, and a read after it, after the read's).
int cells_after_call(void) {
  int c = 0;
  touch(&cells[3]);
  for (int i = cells[0]; i < cells[1]; i++)
    c++;
  touch(&r.lo);
  for (int i = r.lo; i < r.hi; i++)
    c++;
  return c;
}

// FUNCTION-LABEL: Function set_before
// FUNCTION:       Total Bound: 1 + max(n, 0)
// FUNCTION-LABEL: Function step3
// FUNCTION:       Total Bound: 1 + max(n, 0)
// FUNCTION-LABEL: Function field
// FUNCTION:       Total Bound: 1 + max(n, 0)
// FUNCTION-LABEL: Function cell
// FUNCTION:       Total Bound: 1 + max(n, 0)
// FUNCTION-LABEL: Function local
// FUNCTION:       Total Bound: 1 + max(n, 0)
// FUNCTION-LABEL: Function two_loops
// FUNCTION:       Total Bound: 1 + max(n, 0) + max(0, n × 2)
// FUNCTION-LABEL: Function nest
// FUNCTION:       Total Bound: 1 + max(n, 0) × max(n, 0) + max(n, 0)
// FUNCTION-LABEL: Function one_branch
// FUNCTION:       Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// FUNCTION-LABEL: Function after_call
// FUNCTION:       Total Bound: 1 + max(lim_93, 0)
// FUNCTION-LABEL: Function store_after
// FUNCTION:       Total Bound: 1 + max(*g, 0)
// FUNCTION-LABEL: Function statics
// FUNCTION:       Total Bound: 1 + max(0, (*statics.hi - *statics.lo))
// FUNCTION-LABEL: Function cells_after_call
// FUNCTION:       1 + max(0, (cells_1_124 - cells_0_125))

// NEST-LABEL: Function set_before
// NEST:       1 + max(*g, 0)
// NEST-LABEL: Function step3
// NEST:       1 + max(0, (n - *g))
// NEST-LABEL: Function field
// NEST:       1 + max(0, (Select(1, r) - Select(0, r)))
// NEST-LABEL: Function cell
// NEST:       1 + max([*cells 2], 0)
// NEST-LABEL: Function after_call
// NEST:       1 + max(lim_93, 0)
// NEST-LABEL: Function statics
// NEST:       1 + max(0, (*statics.hi - *statics.lo))
// NEST-LABEL: Function cells_after_call
// NEST:       1 + max(0, (r_1_127 - r_0_128))
// NEST:       1 + max(0, (cells_1_124 - cells_0_125))
