// mirzel-test: mirzel's run, plus --set NAME=VALUE for any configuration
// field, applied once the options have filled the record.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o loop.bc
// RUN: %clang_bc %S/../driver/irr.c -o irr.bc
//
// Without --set the output is mirzel's.
// RUN: %mirzel loop.bc > mirzel.out
// RUN: %mirzel_test loop.bc > plain.out
// RUN: diff mirzel.out plain.out
// RUN: %mirzel -zPrintFunctionBound -zPrintComplexity loop.bc > mirzel-bound.out
// RUN: %mirzel_test -zPrintFunctionBound -zPrintComplexity loop.bc > bound.out
// RUN: diff mirzel-bound.out bound.out
// RUN: FileCheck %s --check-prefix=PLAIN < plain.out
// PLAIN: Function count
// PLAIN-NOT: PROGRAM:
// PLAIN-NOT: paths to loop
//
// A flag, in either spelling of its value.
// RUN: %mirzel_test --set printAbstractProgram=true loop.bc | FileCheck %s --check-prefix=ABSTRACT
// RUN: %mirzel_test --set=printAbstractProgram=1 loop.bc | FileCheck %s --check-prefix=ABSTRACT
// ABSTRACT: Function count
// ABSTRACT: PROGRAM:
// ABSTRACT: incoming paths from line {{[0-9]+}} / {{[0-9]+}}
//
// A number; the last setting of a field wins.
// RUN: %mirzel_test --set debugLevel=1 loop.bc | FileCheck %s --check-prefix=DEBUG
// RUN: %mirzel_test --set debugLevel=1 --set debugLevel=0 loop.bc > reset.out
// RUN: diff mirzel.out reset.out
// DEBUG: paths to loop line {{[0-9]+}} / {{[0-9]+}}: 1
int count(int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += i;
  return s;
}
//
// A text: the loop result file, which no option names.
// RUN: %mirzel_test --set fileToSaveLoopResults=loops.json irr.bc > irr.out
// RUN: FileCheck %s --check-prefix=LOOPS --match-full-lines < loops.json
// LOOPS: {"sourcefile": "irr.bc", "function": "h", "irreducible": true, "resultforallloops": true}
//
// An unknown field, a value of the wrong kind, or a setting without "=":
// the error names it, status 1, and no entry is handled.
// RUN: not %mirzel_test --set noSuchField=1 loop.bc > unknown.out 2> unknown.err
// RUN: count 0 < unknown.out
// RUN: FileCheck %s --check-prefix=UNKNOWN < unknown.err
// UNKNOWN: mirzel-test: --set: unknown configuration field 'noSuchField'
// RUN: not %mirzel_test --set debugLevel=high loop.bc 2>&1 | FileCheck %s --check-prefix=BAD-INT
// BAD-INT: --set: configuration field 'debugLevel' takes an integer, not 'high'
// RUN: not %mirzel_test --set debugLevel=99999999999 loop.bc 2>&1 | FileCheck %s --check-prefix=BIG-INT
// BIG-INT: --set: configuration field 'debugLevel' takes an integer, not '99999999999'
// RUN: not %mirzel_test --set unrollingLimit1=-1 loop.bc 2>&1 | FileCheck %s --check-prefix=BAD-UNSIGNED
// BAD-UNSIGNED: --set: configuration field 'unrollingLimit1' takes a non-negative integer, not '-1'
// RUN: not %mirzel_test --set antiVerbose=yes loop.bc 2>&1 | FileCheck %s --check-prefix=BAD-BOOL
// BAD-BOOL: --set: configuration field 'antiVerbose' takes true, false, 1 or 0, not 'yes'
// RUN: not %mirzel_test --set debugLevel loop.bc 2>&1 | FileCheck %s --check-prefix=NO-VALUE
// NO-VALUE: --set: 'debugLevel' is not of the form NAME=VALUE
//
// mirzel-inspect reads the same settings after its own options.
// RUN: %inspect -values=false -counter-system --set neverIdentify=true --set debugLevel=1 loop.bc | FileCheck %s --check-prefix=INSPECT
// INSPECT: counter system:
// INSPECT: CounterTransition 0
// RUN: not %inspect --set neverIdentify=maybe loop.bc 2>&1 | FileCheck %s --check-prefix=INSPECT-BAD
// INSPECT-BAD: mirzel-inspect: --set: configuration field 'neverIdentify' takes true, false, 1 or 0, not 'maybe'
