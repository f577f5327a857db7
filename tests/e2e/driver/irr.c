// Irreducible control flow, and the JSON records of functions that the
// command line reports itself.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o irr.bc
// RUN: %clang_bc %S/a.c -o a.bc
//
// RUN: %mirzel irr.bc > plain.out
// RUN: FileCheck %s --check-prefix=PLAIN --match-full-lines --strict-whitespace < plain.out
// RUN: count 4 < plain.out
// PLAIN:{{^$}}
// PLAIN-NEXT: Function h
// PLAIN-EMPTY:
// PLAIN-NEXT:CFG is irreducible
//
// RUN: %mirzel -zCompetitionOutput irr.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION --match-full-lines --strict-whitespace < competition.out
// RUN: count 1 < competition.out
// COMPETITION:WORST_CASE(?,?)
//
// RUN: %mirzel irr.bc:h: > selected.out
// RUN: FileCheck %s --check-prefix=SELECTED --match-full-lines --strict-whitespace < selected.out
// RUN: count 6 < selected.out
// SELECTED:{{^$}}
// SELECTED-NEXT:  ANALYZING FUNCTION h
// SELECTED-EMPTY:
// SELECTED-NEXT: Function h
// SELECTED-EMPTY:
// SELECTED-NEXT:CFG is irreducible
//
// The records are appended, one per line, in the order of the report; nondet
// gets its record without a report. A second run appends as many again.
// RUN: %mirzel -zSaveFunctionResultsInJSONTo=r.json a.bc irr.bc > json.out
// RUN: FileCheck %s --check-prefix=JSON --match-full-lines --strict-whitespace < r.json
// RUN: count 3 < r.json
// RUN: %mirzel -zSaveFunctionResultsInJSONTo=r.json a.bc irr.bc > json.out
// RUN: FileCheck %s --check-prefixes=JSON,JSON2 --match-full-lines --strict-whitespace < r.json
// RUN: count 6 < r.json
// RUN: python3 -c "import json; print(len([json.loads(l) for l in open('r.json') if l.strip()]))" | FileCheck %s --check-prefix=VALID
// JSON:{{^$}}
// JSON-NEXT:{"sourcefile": "a.bc", "function": "nondet", "noloops": true}
// JSON-NEXT:{"sourcefile": "a.bc", "function": "g", "noloops": true}
// JSON-NEXT:{"sourcefile": "irr.bc", "function": "h", "irreducible": true}
// JSON2-NEXT:{"sourcefile": "a.bc", "function": "nondet", "noloops": true}
// JSON2-NEXT:{"sourcefile": "a.bc", "function": "g", "noloops": true}
// JSON2-NEXT:{"sourcefile": "irr.bc", "function": "h", "irreducible": true}
// VALID:6

int h(int n,int c){int i=0; if(c) goto L2; L1: i++; L2: i++; if(i<n) goto L1; return i;}
