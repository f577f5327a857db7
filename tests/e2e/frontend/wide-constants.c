// An integer constant wider than 64 bits is a value of its own, and each
// prints under a name of its own: "ConstantInt" for a function's first, in
// the order of first use, then "ConstantInt_2" and on. Two constants under
// one name would read as one value: a count from 2^64 + n down to 2^64 - 3
// would seem to run n + 1 times, not n + 3. One constant used twice keeps
// its one name.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel %t.bc | FileCheck %s
// RUN: %mirzel -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s
// RUN: %mirzel_test %dataflow_method %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader %t.bc | FileCheck %s

int count_above(int n) {
  if (n < 0 || n > 20)
    return 0;
  __int128 i = ((__int128)1 << 64) + n;
  int s = 0;
  while (i > ((__int128)1 << 64) - 3) {
    i -= 1;
    s++;
  }
  return s;
}
// CHECK-LABEL: Function count_above
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}ConstantInt + n + -ConstantInt_2{{\)*$}}

int count_up_to(int n) {
  if (n < 0 || n > 20)
    return 0;
  __int128 i = ((__int128)1 << 70) - n;
  int s = 0;
  while (i < ((__int128)1 << 70) + 2) {
    i += 1;
    s++;
  }
  return s;
}
// CHECK-LABEL: Function count_up_to
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*(n \+ ConstantInt_2 \+ -ConstantInt|ConstantInt_2 \+ \(n - ConstantInt\))\)*$}}

int same_twice(int n) {
  int s = 0;
  if (n < 0 || n > 20)
    return 0;
  __int128 i = ((__int128)1 << 64) - n;
  while (i < ((__int128)1 << 64)) {
    i++;
    s++;
  }
  return s;
}
// CHECK-LABEL: Function same_twice
// CHECK-NOT:   ConstantInt_2
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}n
// CHECK-NOT:   ConstantInt_2

// A parameter prints under its own name, which no constant takes: the
// constant is "ConstantInt_2" beside the parameter "ConstantInt".
int constant_parameter(int ConstantInt) {
  if (ConstantInt < 0 || ConstantInt > 20)
    return 0;
  __int128 i = ((__int128)1 << 64) + ConstantInt;
  int s = 0;
  while (i > ((__int128)1 << 64) - 2) {
    i -= 1;
    s++;
  }
  return s;
}
// CHECK-LABEL: Function constant_parameter
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*ConstantInt_2.*ConstantInt_3|.*ConstantInt_3.*ConstantInt_2}}
