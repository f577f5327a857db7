// The command line on a module without loops: reports, options, entries,
// exit statuses.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o a.bc
//
// Default: g gets its header; nondet, a stand-in for non-determinism, none.
// RUN: %mirzel a.bc > plain.out
// RUN: FileCheck %s --check-prefix=PLAIN --match-full-lines --strict-whitespace < plain.out
// RUN: count 3 < plain.out
// PLAIN:{{^$}}
// PLAIN-NEXT: Function g
// PLAIN-EMPTY:
//
// No entry reads standard input, and so does "-"; neither names a file.
// RUN: %mirzel < a.bc > stdin.out
// RUN: FileCheck %s --check-prefix=PLAIN --match-full-lines --strict-whitespace < stdin.out
// RUN: count 3 < stdin.out
// RUN: %mirzel - < a.bc > dash.out
// RUN: FileCheck %s --check-prefix=PLAIN --match-full-lines --strict-whitespace < dash.out
// RUN: count 3 < dash.out
//
// RUN: %mirzel -zPrintFunctionBound -zPrintComplexity a.bc > bound.out
// RUN: FileCheck %s --check-prefix=BOUND --match-full-lines --strict-whitespace < bound.out
// RUN: count 7 < bound.out
// BOUND:{{^$}}
// BOUND-NEXT: Function g
// BOUND-EMPTY:
// BOUND-EMPTY:
// BOUND-NEXT:Total Bound: 1
// BOUND-EMPTY:
// BOUND-NEXT:Total Complexity: O(1)
//
// RUN: %mirzel -zCompetitionOutput a.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// RUN: count 1 < competition.out
// COMPETITION:WORST_CASE(?,O(1))
//
// RUN: %mirzel -zPrintFunctionBoundOnly a.bc > bound-only.out
// RUN: FileCheck %s --check-prefix=BOUND-ONLY --match-full-lines --strict-whitespace < bound-only.out
// RUN: count 5 < bound-only.out
// BOUND-ONLY:{{^$}}
// BOUND-ONLY-NEXT: Function g
// BOUND-ONLY-EMPTY:
// BOUND-ONLY-EMPTY:
// BOUND-ONLY-NEXT:Total Bound: 1
//
// In per-loop-nest mode functions without loops are passed over silently.
// RUN: %mirzel -zExpressBoundsAtSCCHeader a.bc > per-nest.out
// RUN: count 0 < per-nest.out
//
// A selected function gets the whole report, even one named nondet; a
// function chosen by -zF gets no ANALYZING line.
// RUN: %mirzel -zF=nondet a.bc > nondet.out
// RUN: FileCheck %s --check-prefix=NONDET --match-full-lines --strict-whitespace < nondet.out
// RUN: count 3 < nondet.out
// NONDET:{{^$}}
// NONDET-NEXT: Function nondet
// NONDET-EMPTY:
//
// One colon: the warning, status 1, and the module is not read.
// RUN: not %mirzel a.bc:g > colon.out 2> colon.err
// RUN: FileCheck %s --check-prefix=COLON --match-full-lines --strict-whitespace < colon.out
// RUN: count 1 < colon.out
// RUN: count 0 < colon.err
// COLON:Warning: Wrong input format. No method name found
//
// RUN: not %mirzel -zF=h a.bc > missing-function.out
// RUN: FileCheck %s --check-prefix=NO-FUNCTION --match-full-lines --strict-whitespace < missing-function.out
// RUN: count 1 < missing-function.out
// NO-FUNCTION:specified function does not exist
//
// A missing file: the reader's message, status 1, and later entries are not
// handled.
// RUN: not %mirzel missing.bc a.bc > missing-file.out 2> missing-file.err
// RUN: FileCheck %s --check-prefix=NO-FILE-ERR < missing-file.err
// RUN: FileCheck %s --check-prefix=NO-FILE-OUT --match-full-lines --strict-whitespace < missing-file.out
// RUN: count 2 < missing-file.out
// NO-FILE-ERR: mirzel: missing.bc: error: Could not open input file: {{.+}}
// NO-FILE-ERR-NOT: Stack dump
// NO-FILE-OUT:--------------------------------------
// NO-FILE-OUT-NEXT:file missing.bc
//
// Two entries: separator and file lines, a line end between the entries; an
// entry naming the function gets the ANALYZING line. Blanks around the entry
// and its parts do not count.
// RUN: %mirzel a.bc ' a.bc : g : ' > two.out
// RUN: FileCheck %s --check-prefix=TWO --match-full-lines --strict-whitespace < two.out
// RUN: count 13 < two.out
// TWO:--------------------------------------
// TWO-NEXT:file a.bc
// TWO-EMPTY:
// TWO-NEXT: Function g
// TWO-EMPTY:
// TWO-EMPTY:
// TWO-NEXT:--------------------------------------
// TWO-NEXT:file a.bc
// TWO-EMPTY:
// TWO-NEXT:  ANALYZING FUNCTION g
// TWO-EMPTY:
// TWO-NEXT: Function g
// TWO-EMPTY:
//
// RUN: %mirzel a.bc:g: > selected.out
// RUN: FileCheck %s --check-prefix=SELECTED --match-full-lines --strict-whitespace < selected.out
// RUN: count 5 < selected.out
// SELECTED:{{^$}}
// SELECTED-NEXT:  ANALYZING FUNCTION g
// SELECTED-EMPTY:
// SELECTED-NEXT: Function g
// SELECTED-EMPTY:

int nondet(void){return 0;}  int g(int a){return a+1;}
