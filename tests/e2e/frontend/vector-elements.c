// An int vector read element by element through an int pointer: each
// element is a cell of its own, and so is each field after a vector that
// starts a structure (clang folds ((int *)&gw)[5] into an index 5 of the
// vector, which lies in the field y). A union whose type is the vector is
// read by its elements too. Values of their own print under labels that no
// other value of the function shares. No solver error comes of any of it.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc 2> %t.err | FileCheck %s --check-prefixes=CHECK,CELLS
// RUN: FileCheck %s --check-prefix=ERR --allow-empty < %t.err
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zPrintFunctionBound %t.bc 2> %t.err \
// RUN:   | FileCheck %s --check-prefixes=CHECK,CELLS
// RUN: FileCheck %s --check-prefix=ERR --allow-empty < %t.err
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc 2> %t.err \
// RUN:   | FileCheck %s --check-prefixes=CHECK,CELLS
// RUN: FileCheck %s --check-prefix=ERR --allow-empty < %t.err
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound %t.bc 2> %t.err \
// RUN:   | FileCheck %s --check-prefixes=CHECK,EXTREMES
// RUN: FileCheck %s --check-prefix=ERR --allow-empty < %t.err
// RUN: %mirzel_test %dataflow_method %own_bounds -zPrintFunctionBound %t.bc 2> %t.err \
// RUN:   | FileCheck %s --check-prefixes=CHECK,EXTREMES
// RUN: FileCheck %s --check-prefix=ERR --allow-empty < %t.err

// ERR-NOT: z3

typedef int v4 __attribute__((vector_size(16)));
v4 gv = { 0, 50, 0, 0 };
struct Ve { v4 v; int x; int y; } gw = { { 0, 0, 0, 0 }, 0, 50 };
union { v4 v; int i[4]; } vu;
volatile int vol;

// CHECK-LABEL: Function elements
// CELLS:       Total Bound: {{(1 \+ max\(0, \()?}}[*gv 1] - [*gv 0]
// EXTREMES:    Total Bound: 1 + max(0, (Max(Array(*gv, 1, 1)) - Min(*gv)))
void elements(void) { while (((int *)&gv)[0] < ((int *)&gv)[1]) ((int *)&gv)[0] += 1; }

// Ints 4 and 5 of gw are its fields x and y.
// CHECK-LABEL: Function fields_after
// CELLS:       Total Bound: {{(1 \+ max\(0, \()?}}Select(2, gw) - Select(1, gw)
// EXTREMES:    Total Bound: 1 + max(0, (Max(Select(2, gw)) - Min(Select(1, gw))))
void fields_after(void) { while (((int *)&gw)[4] < ((int *)&gw)[5]) ((int *)&gw)[4] += 1; }

// The union's LLVM type is { <4 x i32> }: i[1] and i[0] are elements 1 and
// 0 of its field 0, not one value under one name.
// CHECK-LABEL: Function union_members
// CELLS:       Total Bound: {{(1 \+ max\(0, \()?}}[(select *vu 0) 1] - [(select *vu 0) 0]
// EXTREMES:    Total Bound: 1 + max(0, (Max(Array(Select(0, vu), 1, 1)) - Min(Select(0, vu))))
void union_members(void) { while (vu.i[0] < vu.i[1]) vu.i[0] += 1; }

// Two volatile reads of one line are two values: the second is ranked.
// CHECK-LABEL: Function volatile_twice
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}vol_54 - vol_54_2
void volatile_twice(void) {
  int lim = vol - vol;
  for (int i = 0; i < lim; i++) ;
}
