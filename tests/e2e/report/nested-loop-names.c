void f(int n) {
  int i = 0, j;
  do {
    j = 0;
    while (j < n)
      j++;
    i++;
  } while (i < n);
}

void g(int n) { int i = 0, j; do { j = 0; while (j < n) j++; i++; } while (i < n); }

// An outer loop is named by its own line, not by the line of the loop
// nested in it. The preparation leaves the header of f's outer loop with
// no statement of its own (j = 0 becomes a value), so its first line would
// be the inner loop's 5; it is named by the line of its "do", which clang
// records for the loop. Loops that start on one line, as in g, share it.
// The names are checked here; the bounds elsewhere.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc | FileCheck %s --match-full-lines --strict-whitespace
// CHECK-LABEL: Function f
// CHECK-EMPTY:
// CHECK-NEXT:    line 3 / 8
// CHECK:      line 5 / 5
// CHECK-LABEL: Function g
// CHECK-EMPTY:
// CHECK-NEXT:    line 11 / 11
// CHECK:      line 11 / 11
//
// The loop catalogue, which selects loops by their lines, names them alike.
// RUN: %mirzel_test --set listLoops=true %t.bc \
// RUN:   | FileCheck %s --check-prefix=CATALOGUE --match-full-lines --strict-whitespace
// CATALOGUE-LABEL: Function f
// CATALOGUE-EMPTY:
// CATALOGUE-NEXT:3 / 8
// CATALOGUE-NEXT:  5 / 5
// CATALOGUE-LABEL: Function g
// CATALOGUE-EMPTY:
// CATALOGUE-NEXT:11 / 11
// CATALOGUE-NEXT:  11 / 11
