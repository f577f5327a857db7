int whileLoop(int n) {
  int i = 0;
  int s = 0;
  while (i < n) {
    s += i;
    i++;
  }
  return s;
}

// Location names: "line " and the header's line, and for a loop header " / "
// and the line of its latch; the function entry keeps the plain name. The
// variables of a loop header are its φ-nodes, named after the source
// variables.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc | FileCheck --match-full-lines %s
// RUN: %inspect %t.bc -print-abstract-program | FileCheck --match-full-lines %s --check-prefix=PROGRAM

// CHECK-LABEL: function whileLoop
// CHECK:      locations:
// CHECK-NEXT:   line 4 (start)
// CHECK-NEXT:     Vars: n : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 4 / 4]
// CHECK-NEXT:   line 4 / 4
// CHECK-NEXT:     Vars: i.0 : integer; s.0 : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates:{{$}}

// CHECK-LABEL: function forLoop
// CHECK:        line 40 (start)
// CHECK-NEXT:     Vars: n : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 40 / 40]
// CHECK-NEXT:   line 40 / 40
// CHECK-NEXT:     Vars: s.0 : integer; i.0 : integer;
int forLoop(int n) {
  int s = 0;
  for (int i = 0; i < n; i++) {
    s += 2;
  }
  return s;
}

// The header of a do loop is its body; the latch is the condition's line.
// CHECK-LABEL: function doLoop
// CHECK:        line 56 (start)
// CHECK-NEXT:     Vars:{{$}}
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 57 / 58]
// CHECK-NEXT:   line 57 / 58
// CHECK-NEXT:     Vars: k.0 : integer;
int doLoop(int n) {
  int k = n;
  do {
    k--;
  } while (k > 0);
  return k;
}

// Outer headers are registered before inner ones; each header dominates
// the headers nested in its loop.
// CHECK-LABEL: function nest
// CHECK:        line 79 (start)
// CHECK-NEXT:     Vars: n : integer; m : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 79 / 79] [line 80 / 80]
// CHECK-NEXT:   line 79 / 79
// CHECK-NEXT:     Vars: c.0 : integer; i.0 : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 80 / 80]
// CHECK-NEXT:   line 80 / 80
// CHECK-NEXT:     Vars: c.1 : integer; j.0 : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates:{{$}}
int nest(int n, int m) {
  int c = 0;
  for (int i = 0; i < n; i++)
    for (int j = 0; j < m; j++)
      c++;
  return c;
}

// PROGRAM-LABEL: function nest
// PROGRAM:      PROGRAM:
// PROGRAM:      control location: line 79
// PROGRAM-NEXT: Vars:
// PROGRAM-NEXT:   n
// PROGRAM-NEXT:   m
// PROGRAM-NEXT: LVars:
// PROGRAM:      control location: line 79 / 79
// PROGRAM-NEXT: Vars:
// PROGRAM-NEXT:   c.0
// PROGRAM-NEXT:   i.0
// PROGRAM:      control location: line 80 / 80
