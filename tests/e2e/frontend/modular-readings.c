// Unsigned comparisons, divisions and shifts read their operands modulo 2^w,
// narrowing keeps the low bits, and floating-point arithmetic rounds: where
// the mathematical value of a term may differ from the value read, the
// value is unknown and the loop fails. Loops whose values stay within
// range keep their bounds.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %clang_bc -O2 %s -o %t.O2.bc
// RUN: %mirzel -zPrintFunctionBound %t.O2.bc | FileCheck %s --check-prefix=OPT
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zPrintFunctionBound %t.bc:largest_label: \
// RUN:   | FileCheck %s --check-prefix=NEST

// CHECK-LABEL: Function from_signed
// CHECK:       FAILED
// CHECK:       Total Bound: {{.*}}FAILED
void from_signed(int n) { unsigned u = n; while (u > 100) u = u / 2; }

// CHECK-LABEL: Function unsigned_limit
// CHECK:       FAILED
void unsigned_limit(int n) {
  unsigned i = 0;
  while (i < (unsigned)n) { i += 100; if (i < 100) break; }
}

// CHECK-LABEL: Function narrow
// CHECK:       FAILED
void narrow(int n) { for (unsigned short s = n; s > 0; s--) ; }

// CHECK-LABEL: Function narrow_signed
// CHECK:       FAILED
void narrow_signed(int n) { for (signed char c = n; c > 0; c--) ; }

// CHECK-LABEL: Function wrapped_difference
// CHECK:       FAILED
void wrapped_difference(unsigned a, unsigned b) {
  for (unsigned d = a - b; d > 0; d >>= 4) ;
}

// CHECK-LABEL: Function halve
// CHECK:       FAILED
// OPT-LABEL:   Function halve
// OPT:         FAILED
int halve(float x) { int c = 0; while (x > 1.0f) { x = x / 2; c++; } return c; }

// CHECK-LABEL: Function down
// CHECK:       FAILED
void down(double v) { for (double d = v; d > 0; d -= 1.0) ; }

// A float converted to an integer is an unknown value, not v itself.
// CHECK-LABEL: Function converted
// CHECK-NOT:   max(v
// CHECK:       Total Bound:
void converted(double v) { int k = (int)(v * 0.5); for (int i = 0; i < k; i++) ; }

// CHECK-LABEL: Function over_unsigned
// CHECK:       Total Bound: 1 + max(n, 0)
void over_unsigned(unsigned n) { for (unsigned i = 0; i < n; i++) ; }

// CHECK-LABEL: Function count_down
// CHECK:       Total Bound: 1 + max(n, 0)
void count_down(unsigned n) { for (unsigned i = n; i > 0; i--) ; }

// CHECK-LABEL: Function step_down
// CHECK:       Total Bound: 1 + max(0, (n + -2))
void step_down(unsigned n) { for (unsigned i = n; i >= 3; i -= 3) ; }

// The constant 2^32 - 1 is read as such, not as -1.
// CHECK-LABEL: Function up_to_max
// CHECK:       Total Bound: 1 + max(0, (4294967295 - n))
void up_to_max(unsigned n) { for (unsigned i = n; i < 0xFFFFFFFFu; i++) ; }

// CHECK-LABEL: Function over_size
// CHECK:       Total Bound: 1 + max(n, 0)
void over_size(unsigned long n) { for (unsigned long i = 0; i < n; i++) ; }

// CHECK-LABEL: Function over_int
// CHECK:       Total Bound: 1 + max(n, 0)
void over_int(int n) { for (int i = 0; i < n; i++) ; }

// A switch compares as a comparison does: the label 0xFFFFFFFFu of an
// unsigned value is 4294967295, not -1. Per loop nest the restart counts
// where x holds it on entry.
// NEST:        Total Bound: 11 + 11 × max(0, (if (= x 4294967295) 1 0))
void largest_label(unsigned x) {
  for (int i = 0; i < 10; i++)
    if (i == 9)
      switch (x) {
      case 0xFFFFFFFFu:
        i = -1;
        x = 1;
      }
}
