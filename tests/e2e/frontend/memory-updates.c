// Memory along the paths: weak updates of possible aliases, what a call may
// change (from the callee's mod/ref summary), the remaining input of a
// stream, and the conditions of switch edges.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect --paths --print-abstract-program --enable-functions %t.bc \
// RUN:   | FileCheck --match-full-lines %s --check-prefixes=CHECK,FUNCTIONS
// RUN: %inspect --paths --print-abstract-program %t.bc \
// RUN:   | FileCheck --match-full-lines %s --check-prefixes=CHECK,DEFAULT

#include <stdio.h>

int g;

// A store through q may change the limit *p: stored value or unknown read.
int alias(int *p, int *q, int n) {
  int i = 0;
  while (i < *p) {
    *q = n;
    i++;
  }
  return i;
}

// CHECK-LABEL: function alias
// CHECK:      incoming paths from line 18 / 18
// FUNCTIONS:  (< i *p)
// DEFAULT:    (< i p_18)
// CHECK-NEXT: init for line 18 / 18:
// FUNCTIONS-NEXT: *p -> n
// DEFAULT-NEXT: p_18 -> p_18
// CHECK-NEXT: i -> (+ i 1 )

// The callee writes through its first parameter and into g, never through
// its second: after the call *p and g hold new values. The loop condition
// reads *p, *q and g after an earlier pass's call, and q may point where p
// does, so all three reads are unknown values named after their memory.
void setFirst(int *a, int *b) {
  *a = *b + 1;
  g = 0;
}

int calls(int *p, int *q) {
  int i = 0;
  while (i < *p + *q + g) {
    setFirst(p, q);
    i++;
  }
  return i;
}

// CHECK-LABEL: function calls
// CHECK:      incoming paths from line 45 / 45
// CHECK:      (< i (+ p_45 q_45 g_45 ))
// CHECK-NEXT: init for line 45 / 45:
// FUNCTIONS-NEXT: *p -> [[P:x[0-9]+]]
// FUNCTIONS-NEXT: *g -> [[G:x[0-9]+]]
// CHECK-NEXT: p_45 -> p_45
// CHECK-NEXT: q_45 -> q_45
// CHECK-NEXT: g_45 -> g_45
// CHECK-NEXT: i -> (+ i 1 )
// FUNCTIONS-NEXT: init for line 46:
// FUNCTIONS-NEXT: [[P]] -> [[P]]
// FUNCTIONS-NEXT: [[G]] -> [[G]]
// CHECK-NEXT: Constraints on Variables:

// Every read lowers the remaining input of f by one, and the input left
// before a read is never negative. Without functions the call is an
// unknown value and the stream is not modelled.
int count(FILE *f) {
  int n = 0;
  while (fgetc(f) != -1)
    n++;
  return n;
}

// CHECK-LABEL: function count
// CHECK:          incoming paths from line 72 / 72
// FUNCTIONS:      (>= *(inputStream f ) 0)
// FUNCTIONS-NEXT: (/= (*fgetc f ) -1)
// FUNCTIONS-NEXT: (>= *(inputStream f ) 0)
// FUNCTIONS-NEXT: init for line 72 / 72:
// FUNCTIONS-NEXT: *(inputStream f ) -> (+ *(inputStream f ) -1 )
// DEFAULT:        (/= call_72 -1)
// DEFAULT-NEXT:   init for line 72 / 72:
// DEFAULT-NEXT:   call_72 -> call_72
// DEFAULT-NOT:    inputStream
// CHECK:          Constraints on Variables:

// The default edge of a switch excludes every case; a case edge is its
// value.
int choose(int n) {
  int i = 0;
  while (i < n) {
    switch (i % 4) {
    case 1:
      i += 2;
      break;
    case 2:
      i += 3;
      break;
    default:
      i++;
    }
  }
  return i;
}

// CHECK-LABEL: function choose
// CHECK:      incoming paths from line 94 / 94
// CHECK-NEXT: # paths: 3
// CHECK:      (and (/= (% i 4) 1) (/= (% i 4) 2) )
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 94 / 94:
// CHECK-NEXT: i -> (+ i 1 )
// CHECK:      (= (% i 4) 2)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 94 / 94:
// CHECK-NEXT: i -> (+ i 3 )
// CHECK:      (= (% i 4) 1)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 94 / 94:
// CHECK-NEXT: i -> (+ i 2 )

// A branch edge carries its condition, the other edge its negation.
int branch(int n, int m) {
  int i = 0;
  while (i < n) {
    if (i < m)
      i += 2;
    else
      i++;
  }
  return i;
}

// CHECK-LABEL: function branch
// CHECK:      incoming paths from line 128 / 128
// CHECK-NEXT: # paths: 2
// CHECK:      {{^}}not (< i m)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 128 / 128:
// CHECK-NEXT: i -> (+ i 1 )
// CHECK:      {{^}}(< i m)
// CHECK-NEXT: (< i n)
// CHECK-NEXT: init for line 128 / 128:
// CHECK-NEXT: i -> (+ i 2 )
