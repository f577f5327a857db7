// An analysis that runs out of time is reported and the run goes on: its
// loop's paths depend on eighteen branches, and every combination of their
// ways adds its own amount, far more ways than the front end enumerates
// within a second.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o t.bc
//
// RUN: %mirzel -zT=1 -zSaveFunctionResultsInJSONTo=r.json t.bc > whole.out
// RUN: FileCheck %s --check-prefix=WHOLE --match-full-lines --strict-whitespace < whole.out
// RUN: count 7 < whole.out
// WHOLE:{{^$}}
// WHOLE-NEXT: Function f
// WHOLE-EMPTY:
// WHOLE-NEXT:{{.\[37;36m}}TIMEOUT {{.\[0m}}
// WHOLE-EMPTY:
// WHOLE-NEXT: Function g
// WHOLE-EMPTY:
// RUN: FileCheck %s --check-prefix=JSON --match-full-lines --strict-whitespace < r.json
// RUN: count 2 < r.json
// JSON:{{^$}}
// JSON-NEXT:{"sourcefile": "t.bc", "function": "f", "timeout": true}
// JSON-NEXT:{"sourcefile": "t.bc", "function": "g", "noloops": true}
//
// Per loop nest, in the competition format.
// RUN: %mirzel -zT=1 -zExpressBoundsAtSCCHeader -zCompetitionOutput t.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// RUN: count 1 < competition.out
// COMPETITION:Function f, Loop while.cond {{.\[37;36m}}TIMEOUT {{.\[0m}}

int f(int n, int *a) {
  int i = 0;
  while (i < n) {
    if (a[0] > i) i += 2; else i += 1;
    if (a[1] > i) i += 4; else i += 1;
    if (a[2] > i) i += 8; else i += 1;
    if (a[3] > i) i += 16; else i += 1;
    if (a[4] > i) i += 32; else i += 1;
    if (a[5] > i) i += 64; else i += 1;
    if (a[6] > i) i += 128; else i += 1;
    if (a[7] > i) i += 256; else i += 1;
    if (a[8] > i) i += 512; else i += 1;
    if (a[9] > i) i += 1024; else i += 1;
    if (a[10] > i) i += 2048; else i += 1;
    if (a[11] > i) i += 4096; else i += 1;
    if (a[12] > i) i += 8192; else i += 1;
    if (a[13] > i) i += 16384; else i += 1;
    if (a[14] > i) i += 32768; else i += 1;
    if (a[15] > i) i += 65536; else i += 1;
    if (a[16] > i) i += 131072; else i += 1;
    if (a[17] > i) i += 262144; else i += 1;
  }
  return i;
}
int g(int a) { return a + 1; }
