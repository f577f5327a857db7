// The arguments of a compiled function are not its parameters one for one:
// a structure split into two registers, a hidden result pointer, a _Complex
// double and an empty structure shift the rest. Each parameter keeps its
// own declaration: the unsigned memory behind p is read into an int (a read
// of its own, p_LINE, not *p, even where q took p's value), and k is the
// int parameter, not the unsigned n, wherever the structure puts it.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc | FileCheck %s

struct Span { long lo, hi; };
struct Triple { long a, b, c; };
struct Empty { };
struct Copied { long a, b; unsigned u; int s; };

// CHECK-LABEL: Function after_split_structure
// CHECK:       line [[#@LINE+5]] / [[#@LINE+5]]
// CHECK-NEXT:  1 + max(0, -p_[[#@LINE+4]])
int after_split_structure(struct Span s, unsigned *p, int *q) {
  int c = 0;
  q = (int *)p;
  for (int i = *p; i < 0; i++)
    c++;
  return c + (*q != 0) + (int)s.lo;
}

// CHECK-LABEL: Function after_returned_structure
// CHECK:       line [[#@LINE+5]] / [[#@LINE+5]]
// CHECK-NEXT:  1 + max(0, -p_[[#@LINE+4]])
struct Triple after_returned_structure(unsigned *p, int *q) {
  struct Triple r = { 0, 0, 0 };
  q = (int *)p;
  for (int i = *p; i < 0; i++)
    r.a++;
  r.b = *q;
  return r;
}

// CHECK-LABEL: Function after_complex
// CHECK:       line [[#@LINE+5]] / [[#@LINE+5]]
// CHECK-NEXT:  1 + max(0, -p_[[#@LINE+4]])
int after_complex(_Complex double z, unsigned *p, int *q) {
  int c = 0;
  q = (int *)p;
  for (int i = *p; i < 0; i++)
    c++;
  return c + (*q != 0);
}

// CHECK-LABEL: Function after_empty_structure
// CHECK:       line [[#@LINE+5]] / [[#@LINE+5]]
// CHECK-NEXT:  1 + max(0, -p_[[#@LINE+4]])
int after_empty_structure(struct Empty e, int *q, unsigned *p) {
  int c = 0;
  q = (int *)p;
  for (int i = *p; i < 0; i++)
    c++;
  return c + (*q != 0);
}

// CHECK-LABEL: Function loop_after_split_structure
// CHECK:       Total Bound: 1 + max(k, 0)
int loop_after_split_structure(struct Span s, int k, unsigned n) {
  int c = 0;
  for (int i = 0; i < k; i++)
    c++;
  return c + (int)n + (int)s.lo;
}

// CHECK-LABEL: Function loop_without_structure
// CHECK:       Total Bound: 1 + max(k, 0)
int loop_without_structure(int k, unsigned n) {
  int c = 0;
  for (int i = 0; i < k; i++)
    c++;
  return c + (int)n;
}

// A structure passed as a pointer to a copy: its fields keep their
// declarations, the unsigned u read into an int as a read of its own.
// CHECK-LABEL: Function fields_of_copy
// CHECK:       line [[#@LINE+4]] / [[#@LINE+4]]
// CHECK-NEXT:  1 + max(0, (m - t_2_[[#@LINE+3]]))
int fields_of_copy(int m, struct Copied t) {
  int c = 0;
  for (int i = t.u; i < m; i++)
    c++;
  for (int i = t.s; i < m; i++)
    c++;
  return c;
}
// CHECK:       1 + max(0, (m - Select(3, t)))
