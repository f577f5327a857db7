unsigned refill(const unsigned char **at);

// Each read refills its buffer when it runs dry and meets the end when the
// refill brings nothing: four ways a read, each followed by a switch of
// three ways. Only the last switch changes the step, so the ways of a pass
// leave few different values: from 256 prefixes on they are joined as
// they are built.
#define READ()                                                             \
  (avail ? 0 : (avail = refill(&at)),                                      \
   byte = avail ? (avail--, (int)(*at++)) : -1)

int six_reads(int limit) {
  unsigned avail = 0;
  int byte, seen = 0, records = 0, step;
  const unsigned char *at = 0;
  if (limit < 0 || limit > 4096)
    return 0;
  while (seen < limit) {
    step = 3;
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 3; break; default: break; }
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 3; break; default: break; }
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 3; break; default: break; }
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 3; break; default: break; }
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 3; break; default: break; }
    READ(); switch (byte) { case -1: step = 3; break; case 0: step = 1; break; default: break; }
    seen += step;
    records++;
  }
  return records;
}

int nondet(void);

// 256 prefixes from the entry reach the second inner loop, none of them
// with the effect of another; the counter c is read on the way on, but no
// loop depends on it.
int no_two_alike(int m, int n, int p, int q) {
  int o, i, j, c = 0, a, b = 1, d;
  if (m > 12) m = 12;
  if (n > 8) n = 8;
  if (n < -2) n = -2;
  if (p > 20) p = 20;
  if (p < -20) p = -20;
  if (q > 20) q = 20;
  if (q < -20) q = -20;
  a = p; d = q;
  for (o = 0; o < m; o++) {
    if (o > n) { a = b - 1; } else { for (j = 0; j < n; j++) b++; }
    if ((o & 1) == 0) { d++; }
    for (i = a; i > 0; i--) { c++; if (i == n) b = i; }
    for (i = d - 1; i > 0; i--) { c++; if (nondet() > 12) d = i; }
  }
  return c;
}

// Joining is invisible in what is printed: the bounds, the path counts and
// the statistics are those of the enumeration of every prefix. The
// reader's prefixes are joined in the first attempts of the retry ladder
// and still count as the prefixes they stand for, so the ladder runs as far
// as without joining and the loop keeps its 6 sliced paths. Telling the
// effects apart in the second function makes no variable of c, nor gives
// the loops' variables another order, which loosened the last loop's bound.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: rm -f %t.on.json %t.off.json
// RUN: %mirzel_test %t.bc -zSaveFunctionResultsInJSONTo=%t.on.json --set printNumberOfPaths=true > %t.on
// RUN: %mirzel_test %t.bc -zSaveFunctionResultsInJSONTo=%t.off.json --set printNumberOfPaths=true --set joinEquivalentPrefixes=false > %t.off
// RUN: diff %t.on %t.off
// RUN: FileCheck %s < %t.on.json
// RUN: FileCheck %s < %t.off.json
// CHECK: "function": "six_reads", "bound": "1 + max(limit, 0)"{{.*}}"numberOfPathsAfterSlicing": 6}
