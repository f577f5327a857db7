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

void inner(int n, int x) {
  for (int i = 0; i < n; i++)
    while (x > 0)
      x++;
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
//
// The reason codes go into the statistics of the loop records, for the
// loops whose first proof failed only: the second proof fails as well and
// no local norm ranks the loop (code 1). The outer loop of a failing inner
// one keeps no code. Under the older analysis the second proof has the
// local norms, which rank none of these loops either.
// RUN: %mirzel_test --set analzyeNeedForContextualization=true --set fileToSaveLoopResults=l.json -zSaveFunctionResultsInJSONTo=f.json -zPrintRankingFunction f.bc > /dev/null
// RUN: %mirzel_test --set analzyeNeedForContextualization=true --set fileToSaveLoopResults=l.json -zSaveFunctionResultsInJSONTo=f.json -zPrintRankingFunction --set oldTermination=true f.bc > /dev/null
// RUN: python3 %S/../Inputs/json_records.py l.json > l.out
// RUN: FileCheck %s --check-prefix=LOOPS --match-full-lines --strict-whitespace < l.out
// LOOPS:diverge: loops 2 nobound norf failureReason 1 onlyOuterLoopsReset false
// LOOPS-NEXT:count: loops 8 nobound
// LOOPS-NEXT:inner: loops 14 nobound; 15 nobound norf failureReason 1 onlyOuterLoopsReset false
// LOOPS-NEXT:diverge: loops 2 nobound norf failureReason 1 onlyOuterLoopsReset false
// LOOPS-NEXT:count: loops 8 nobound
// LOOPS-NEXT:inner: loops 14 nobound; 15 nobound norf failureReason 1 onlyOuterLoopsReset false
// LOOPS-NOT:{{.}}
//
// Without the analysis no loop record holds a code.
// RUN: %mirzel_test --set fileToSaveLoopResults=plain.json --set saveResultsInJSON=true -zPrintRankingFunction f.bc > /dev/null
// RUN: not grep failureReason plain.json
