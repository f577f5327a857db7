void diverge(int x) {
  while (x > 0)
    x++;
}

int count(int n) {
  int i = 0;
  while (i < n)
    i++;
  return i;
}

// With the analysis of failed proofs on, a nest whose proof fails for some
// loop gets a second proof with extra norms; what is printed stays that of
// the first proof.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o f.bc
// RUN: %mirzel_test --set analzyeNeedForContextualization=true -zPrintRankingFunction f.bc > analysed.out
// RUN: %mirzel -zPrintRankingFunction f.bc > plain.out
// RUN: diff plain.out analysed.out
// RUN: FileCheck %s --match-full-lines --strict-whitespace < analysed.out
// CHECK-LABEL: Function diverge
// CHECK-EMPTY:
// CHECK-NEXT:    line 2 / 2
// CHECK-NEXT:    {{.\[37;31m}}FAILED{{.\[0m}} to compute RF  ( RFComputationFailed)
// CHECK-LABEL: Function count
// CHECK-EMPTY:
// CHECK-NEXT:    line 8 / 8
// CHECK-NEXT:      (+ n (× i -1 ) )
