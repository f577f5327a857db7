// An inner loop that calls a function on a pointer loaded in the loop
// around it: translating the call at the inner header asks for the
// pointer's value, which is made on demand at the outer body's location
// while the inner loop's paths are being set up. Each loop gets its bound,
// or fails where the call may change what bounds it.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zEnableFunctions -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel -zEnableFunctions -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel %t.bc | FileCheck %s
// RUN: %mirzel_test -zEnableFunctions %dataflow_method %own_bounds %t.bc | FileCheck %s
// RUN: %mirzel_test -zEnableFunctions %update_chain_method %own_bounds %t.bc | FileCheck %s

int get(int *);
void use(int *);

int until_end(int **fs, int k) {
  int n = 0;
  for (int i = 0; i < k; i++) {
    int *p = fs[i];
    while (get(p) != -1)
      n++;
  }
  return n;
}
// CHECK-LABEL: Function until_end
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  1 + max(k, 0)
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

int counted(int **fs, int k, int m) {
  int n = 0;
  for (int i = 0; i < k; i++) {
    int *p = fs[i];
    for (int j = 0; j < m; j++)
      use(p);
  }
  return n;
}
// CHECK-LABEL: Function counted
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  1 + max(k, 0)
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{(max\(0, )?}}max(m, 0) × max(k, 0)

// The callee may write the length the inner loop reads.
int by_length(int **fs, int k) {
  int n = 0;
  for (int i = 0; i < k; i++) {
    int *p = fs[i];
    for (int j = 0; j < *p; j++)
      use(p);
  }
  return n;
}
// CHECK-LABEL: Function by_length
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  1 + max(k, 0)
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED
