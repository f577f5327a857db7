// Calls that may write memory a loop reads: what the loop reads there after
// such a call is an unknown value, as the call's result is, so the loops
// below fail instead of being bounded by the value before the call. A
// callee that writes nothing the loop reads keeps the bound, and so does a
// declaration that takes no pointer when the loop reads no global.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc | FileCheck %s
// RUN: %mirzel -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel -zEnableFunctions %t.bc | FileCheck %s
// RUN: %mirzel_test %dataflow_method %t.bc | FileCheck %s
// RUN: %mirzel_test %dataflow_method %own_bounds -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s

int lim = 10;
static void grow(void);
void call_grows(void) {
  for (int i = 0; i < lim; i++)
    if (i == 0)
      grow();
}
static void grow(void) { lim += 5; }
// CHECK-LABEL: Function call_grows
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// Defined elsewhere; it may change every global.
int budget = 8;
void refill(void);
void extern_grows(int n) {
  for (int i = 0; i < budget; i++)
    if (i == n)
      refill();
}
// CHECK-LABEL: Function extern_grows
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

static void add_five(int *p) { *p += 5; }
int through_pointer(int n) {
  int lim = n, c = 0;
  for (int i = 0; i < lim; i++) {
    if (i == 0)
      add_five(&lim);
    c++;
  }
  return c;
}
// CHECK-LABEL: Function through_pointer
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// The write is two calls away.
int top = 4;
static void raise_top(void) { top += 3; }
static void relay(void) { raise_top(); }
void chained(void) {
  for (int i = 0; i < top; i++)
    if (i == 0)
      relay();
}
// CHECK-LABEL: Function chained
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

int cap = 6;
static void widen(void) { cap += 2; }
void (*hook)(void) = widen;
void through_hook(void) {
  for (int i = 0; i < cap; i++)
    if (i == 0)
      hook();
}
// CHECK-LABEL: Function through_hook
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// Array cells and a structure field written through the pointer the
// callee is given, at its own cell and beyond.
static void bump_cell(int *a, int v) { a[0] += v; }
int array_cell(int n) {
  int a[2] = {n, 0}, c = 0;
  for (int i = 0; i < a[0]; i++) {
    if (i == 0)
      bump_cell(a, 5);
    c++;
  }
  return c;
}
// CHECK-LABEL: Function array_cell
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

static void bump_second(int *a, int v) { a[1] += v; }
int array_second(int n) {
  int a[2] = {0, n}, c = 0;
  for (int i = 0; i < a[1]; i++) {
    if (i == 0)
      bump_second(a, 5);
    c++;
  }
  return c;
}
// CHECK-LABEL: Function array_second
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

struct range {
  int lo, hi;
};
static void stretch(struct range *r) { r->hi += 4; }
int field(int n) {
  struct range r = {0, n};
  int c = 0;
  for (int i = r.lo; i < r.hi; i++) {
    if (i == 0)
      stretch(&r);
    c++;
  }
  return c;
}
// CHECK-LABEL: Function field
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

void fill(int *p);
int decl_local(int n) {
  int lim = n, c = 0;
  for (int i = 0; i < lim; i++) {
    if (i == 0)
      fill(&lim);
    c++;
  }
  return c;
}
// CHECK-LABEL: Function decl_local
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// A callee that writes through an address made from an integer may write
// any memory the loop reads, *n among it, not only what it names.
static void poke(void) { *(int *)0x10000000 += 100; }
int fixed_address(int *n) {
  int i;
  for (i = 0; i < *n; i++)
    if (i == 0)
      poke();
  return i;
}
// CHECK-LABEL: Function fixed_address
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED{{.*}}

// Bounds: a line that starts with no colour code.
int other;
static void touch_other(void) { other++; }
int steps = 9;
int reads_other(void) {
  int c = 0;
  for (int i = 0; i < steps; i++) {
    touch_other();
    c++;
  }
  return c;
}
// CHECK-LABEL: Function reads_other
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{ +[0-9a-z*(].*steps.*}}

int __VERIFIER_nondet_int(void);
int nondet_keeps(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += __VERIFIER_nondet_int();
  return s;
}
// CHECK-LABEL: Function nondet_keeps
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{ +[0-9a-z*(].*}}

// Reads after a call that may write them are unknown values, named after
// the memory they read, so that two of them print apart.
int from, to;
void prepare(void);
int span(void) {
  int c = 0;
  prepare();
  for (int i = from; i < to; i++)
    c++;
  return c;
}
// CHECK-LABEL: Function span
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}to_{{[0-9]+}} - from_{{[0-9]+}}{{.*}}
