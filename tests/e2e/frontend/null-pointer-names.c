// A null pointer constant becomes a variable named "ConstantNullPointer"
// that prints as 0 and whose integer view is 0. A program's own variable of
// that name is no null pointer: the bounds keep it, by its name.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc | FileCheck --match-full-lines %s --check-prefixes=CHECK,READ
// RUN: %mirzel_test %update_chain_method %t.bc | FileCheck --match-full-lines %s --check-prefixes=CHECK,READ
// RUN: %mirzel_test %dataflow_method %t.bc | FileCheck --match-full-lines %s --check-prefixes=CHECK,DATAFLOW

// CHECK-LABEL: Function added
// CHECK:    1 + max(0, (n + ConstantNullPointer))
void added(int n, int ConstantNullPointer) {
  for (int i = 0; i < n + ConstantNullPointer; i++)
    ;
}

// CHECK-LABEL: Function read
// READ:     1 + max(0, (n + *ConstantNullPointer))
// DATAFLOW: 1 + max(0, (n + Max(ConstantNullPointer)))
void read(int *ConstantNullPointer, int n) {
  for (int i = 0; i < ConstantNullPointer[0] + n; i++)
    ;
}

// CHECK-LABEL: Function down
// CHECK:    1 + max(0, (s - ConstantNullPointer))
void down(char *s, char *ConstantNullPointer) {
  for (char *p = s; p > ConstantNullPointer; p--)
    ;
}

// The null pointer itself: its integer view is 0.
// CHECK-LABEL: Function downToNull
// CHECK:    1 + max(s, 0)
void downToNull(char *s) {
  for (char *p = s; p > (char *)0; p--)
    ;
}
