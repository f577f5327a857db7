void grow(long i) { while (i > 0) i += 2147483648L; }
void climb(long i) { while (i < 8589934592L) i++; }
void stride(long i, long n) { while (i < n) i += 4294967296L; }

// Constants of 64-bit variables keep all their bits. A step of 2^31 is an
// increase, so the first loop has no ranking function (read in 32 bits it
// would be -2^31, and the loop would seem to count down from i); a bound
// beyond 32 bits is printed whole; a step of 2^32 is a step, not 0.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc \
// RUN:   | FileCheck %s --match-full-lines --strict-whitespace
// CHECK-LABEL: Function grow
// CHECK-EMPTY:
// CHECK-NEXT:    line 1 / 1
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-EMPTY:
// CHECK-NEXT:Total Bound: {{.\[37;31m}}FAILED{{.\[0m}}
// CHECK-LABEL: Function climb
// CHECK-EMPTY:
// CHECK-NEXT:    line 2 / 2
// CHECK-NEXT:    1 + max(0, (8589934592 - i))
// CHECK-LABEL: Function stride
// CHECK-EMPTY:
// CHECK-NEXT:    line 3 / 3
// CHECK-NEXT:    1 + max(0, (n - i))
