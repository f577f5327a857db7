int stride(int n) {
  int i = 0;
  while (i < n) {
    int k = 0;
    while (k < 2) {
      k++;
      i++;
    }
  }
  return i;
}

int back(int n, int m) {
  int i = 0;
  while (i < n) {
    int j = i + 1;
    while (j > i && m > 0) {
      j--;
      m--;
    }
    i = j;
  }
  return i;
}

// Inner loops summarised by the closure of their loop paths, as mirzel
// prints the results. In stride the closure holds "nothing changed" and
// "k and i went up"; the outer path leaves the inner loop with k >= 2, which
// rules out the first, so i rises on every outer transition and n - i ranks
// the outer loop. In back the closure holds "nothing changed" (i := i + 1)
// and "j and m went down": m ranks the outer loop first, n - i next. These
// are the ranking functions of the default summaries.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o c.bc
// RUN: %mirzel_test --set forceTCSummary=true -zPrintRankingFunction c.bc > forced.out
// RUN: FileCheck %s --check-prefix=FORCED --match-full-lines --strict-whitespace < forced.out
// FORCED-LABEL: Function stride
// FORCED-EMPTY:
// FORCED-NEXT:going to compute sc ab
// FORCED-NEXT:finished sc ab
// FORCED-NEXT:finished computeSummaryTC
// FORCED-NEXT:    line 3 / 3
// FORCED-NEXT:      (+ n (× i -1 ) )
// FORCED-EMPTY:
// FORCED-NEXT:      line 5 / 5
// FORCED-NEXT:        (+ n (× i -1 ) )
// FORCED-NEXT:  (+ 2 (× k -1 ) )
// FORCED-LABEL: Function back
// FORCED-EMPTY:
// FORCED-NEXT:going to compute sc ab
// FORCED-NEXT:finished sc ab
// FORCED-NEXT:finished computeSummaryTC
// FORCED-NEXT:    line 15 / 15
// FORCED-NEXT:      (- m2 0)
// FORCED-NEXT:  (+ n (× i -1 ) )
// FORCED-EMPTY:
// FORCED-NEXT:      line 17 / 17
// FORCED-NEXT:        (- m2 0)
// RUN: %mirzel -zPrintRankingFunction c.bc > default.out
// RUN: grep -v -e '^going to compute sc ab$' -e '^finished sc ab$' -e '^finished computeSummaryTC$' forced.out | diff default.out -
//
// useTCSummary takes the closure only for a path that still needs
// unrolling after one unrolled iteration: stride's inner loop runs at least
// twice, back's may stop at once and keeps the default summary.
// RUN: %mirzel_test --set useTCSummary=true c.bc > used.out
// RUN: FileCheck %s --check-prefix=USED --match-full-lines --strict-whitespace < used.out
// USED-LABEL: Function stride
// USED-EMPTY:
// USED-NEXT:going to compute sc ab
// USED-NEXT:finished sc ab
// USED-NEXT:finished computeSummaryTC
// USED-NEXT:    line 3 / 3
// USED-NEXT:    1 + max(n, 0)
// USED-LABEL: Function back
// USED-EMPTY:
// USED-NEXT:    line 15 / 15
// USED-NEXT:    1 + 2 × max(m, 0) + max(n, 0)
// USED-NEXT:      line 17 / 17
// USED-NEXT:      max(m, 0)
