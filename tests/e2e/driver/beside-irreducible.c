int h(int n, int c){
int i=0;
int k=0;
while(k<n){
k++;
}
if(c) goto L2;
L1: i++;
L2: i++;
if(i<n) goto L1;
return i+k;
}
// A reducible loop beside an irreducible region: the whole function is
// irreducible, the loop nest on its own is not.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o mixed.bc
//
// RUN: %mirzel -zSaveFunctionResultsInJSONTo=r.json mixed.bc > whole.out
// RUN: FileCheck %s --check-prefix=WHOLE --match-full-lines --strict-whitespace < whole.out
// RUN: count 4 < whole.out
// WHOLE:{{^$}}
// WHOLE-NEXT: Function h
// WHOLE-EMPTY:
// WHOLE-NEXT:CFG is irreducible
// RUN: FileCheck %s --check-prefix=JSON --match-full-lines --strict-whitespace < r.json
// RUN: count 1 < r.json
// JSON:{{^$}}
// JSON-NEXT:{"sourcefile": "mixed.bc", "function": "h", "irreducible": true}
//
// The competition answer of an irreducible function, also one with loops.
// RUN: %mirzel -zCompetitionOutput mixed.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// RUN: count 1 < competition.out
// COMPETITION:WORST_CASE(?,?)
//
// Per loop nest: the loop is analysed and bounded, and nothing is
// irreducible.
// RUN: %mirzel -zExpressBoundsAtSCCHeader mixed.bc | sed 's/\x1b/<ESC>/g' > per-nest.out
// RUN: FileCheck %s --check-prefix=PER-NEST --match-full-lines --strict-whitespace < per-nest.out
// RUN: count 5 < per-nest.out
// PER-NEST:{{^$}}
// PER-NEST-NEXT: Function h
// PER-NEST-EMPTY:
// PER-NEST-NEXT:  line 4 / 4
// PER-NEST-NEXT:  1 + max(n, 0)
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zCompetitionOutput mixed.bc > per-nest-competition.out
// RUN: FileCheck %s --check-prefix=PER-NEST-COMPETITION --match-full-lines --strict-whitespace < per-nest-competition.out
// PER-NEST-COMPETITION:Function h, Loop while.cond WORST_CASE(?,O(n^1))
// PER-NEST-COMPETITION-NOT:{{.}}
