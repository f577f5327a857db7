void f(int n){int i=0,j=0; while(i<n){i++;j+=i;} while(j>0) j--;}

// Two loops whose headers share a source line share their name as well;
// each still gets its own lines, its own loop record and its share of the
// function's total (the second runs up to n(n+1)/2 times), as they would on
// lines of their own.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o s.bc
// RUN: %mirzel -zPrintFunctionBound s.bc > default.out
// RUN: FileCheck %s --check-prefix=DEFAULT --match-full-lines --strict-whitespace < default.out
// DEFAULT-LABEL: Function f
// DEFAULT-EMPTY:
// DEFAULT-NEXT:    line 1 / 1
// DEFAULT-NEXT:    1 + max(n, 0) × max(0, (1 + max(n, 0)))
// DEFAULT-NEXT:    line 1 / 1
// DEFAULT-NEXT:    1 + max(n, 0)
// DEFAULT-EMPTY:
// DEFAULT-NEXT:Total Bound: 1 + max(n, 0) × max(0, (1 + max(n, 0))) + max(n, 0)
// DEFAULT-NOT:{{.}}
//
// RUN: %mirzel -zCompetitionOutput s.bc > competition.out
// RUN: FileCheck %s --check-prefix=COMPETITION < competition.out
// COMPETITION: WORST_CASE(?,O(n^2))
//
// RUN: %mirzel_test %dataflow_method -zPrintFunctionBound s.bc > dataflow.out
// RUN: FileCheck %s --check-prefix=DATAFLOW --match-full-lines < dataflow.out
// DATAFLOW:Total Bound: 2 + max(n, 0) + max(0, max(n, 0) × max(0, (1 + max(n, 0))))
//
// RUN: %mirzel_test --set saveResultsInJSON=true --set fileToSaveLoopResults=l.json s.bc > /dev/null
// RUN: python3 %S/../Inputs/json_records.py l.json | FileCheck %s --check-prefix=LOOPS --match-full-lines
// LOOPS:f: loops 1 bound [{{.*}}] degree 2 variables 1; 1 bound [1 + 1 × max(0, (n + 0))] degree 1 variables 1
