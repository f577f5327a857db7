int f(int n){
int s=0;
int i=0;
while(i<n){
s+=i;
i++;
}
return s;
}
int g(int a){return a+1;}
// The code above keeps its lines: the loop's header is on line 4.
//
// A function with loops goes to the per-function driver: whole-function
// mode by default, one analysis per loop nest with -zExpressBoundsAtSCCHeader.
// An analysis prints one pair of lines per loop: the header and its bound.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o loop.bc
//
// RUN: %mirzel loop.bc > whole.out
// RUN: FileCheck %s --check-prefix=WHOLE --match-full-lines --strict-whitespace < whole.out
// RUN: count 8 < whole.out
// WHOLE:{{^$}}
// WHOLE-NEXT: Function f
// WHOLE-EMPTY:
// WHOLE-NEXT:    line 4 / 4
// WHOLE-NEXT:    1 + max(n, 0)
// WHOLE-EMPTY:
// WHOLE-NEXT: Function g
// WHOLE-EMPTY:
//
// A loop line that names no header: the message after f's header; g has no
// loops and is passed over in this mode.
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zL=99 loop.bc > missing.out
// RUN: FileCheck %s --check-prefix=MISSING --match-full-lines --strict-whitespace < missing.out
// RUN: count 4 < missing.out
// MISSING:{{^$}}
// MISSING-NEXT: Function f
// MISSING-EMPTY:
// MISSING-NEXT:loop with header block 99 does not exist
//
// In whole-function mode the loop line is not consulted.
// RUN: %mirzel -zL=99 loop.bc > ignored.out
// RUN: not grep exist ignored.out
//
// The header line selects the nest.
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zL=4 loop.bc > selected.out
// RUN: count 5 < selected.out
// RUN: not grep exist selected.out
//
// The competition format names each nest at the start of its line.
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zCompetitionOutput loop.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// COMPETITION:Function f, Loop while.cond WORST_CASE(?,O(n^1))
// COMPETITION-NOT:{{.}}
//
// A second entry for a loop of an analysed nest is skipped, in both modes.
// RUN: %mirzel loop.bc:f:4 loop.bc:f:4 > twice.out
// RUN: FileCheck %s --check-prefix=TWICE --match-full-lines --strict-whitespace < twice.out
// RUN: %mirzel -zExpressBoundsAtSCCHeader loop.bc:f:4 loop.bc:f:4 > twice-per-nest.out
// RUN: FileCheck %s --check-prefix=TWICE --match-full-lines --strict-whitespace < twice-per-nest.out
// TWICE:  ANALYZING FUNCTION f
// TWICE:file loop.bc
// TWICE-NEXT:Skip - Already analyzed
// TWICE-NOT:{{.}}
