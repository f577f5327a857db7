// A loop guard that no values satisfy: ten (twelve) parameters, each
// between 0 and 8 (10), pairwise different. The solver would take hours to
// refute it; each check has a limit, the undecided check keeps the path, the
// loop gets a bound, and every run ends within seconds of processor time,
// whatever the method and the mode.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o t.bc
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel -zPrintFunctionBound t.bc:guard_of_ten:' > ten.out
// RUN: FileCheck %s --check-prefix=TEN --match-full-lines < ten.out
// TEN:      ANALYZING FUNCTION guard_of_ten
// TEN:      z3 timeout reached
// TEN:      Total Bound: 1 + max(0, (n - i))
//
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel -zExpressBoundsAtSCCHeader -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %dataflow_method -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %dataflow_method %own_bounds -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %dataflow_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %update_chain_method -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test %update_chain_method %own_bounds -zExpressBoundsAtSCCHeader -zPrintFunctionBound t.bc:guard_of_ten:' | FileCheck %s --check-prefix=CUT --match-full-lines
// CUT:      z3 timeout reached
// CUT:      Total Bound: {{.+}}
//
// Twelve values cost no more.
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel -zPrintFunctionBound t.bc:guard_of_twelve:' | FileCheck %s --check-prefix=CUT --match-full-lines
//
// Without the limit of each check, the time limit of the analysis stops the
// check in progress.
// RUN: sh -c 'ulimit -t %program_time_limit && exec %mirzel_test --set solverCheckResourceLimit=0 -zT=1 t.bc:guard_of_ten:' > limit.out
// RUN: FileCheck %s --check-prefix=TIMEOUT --match-full-lines < limit.out
// TIMEOUT:      ANALYZING FUNCTION guard_of_ten
// TIMEOUT-NOT:  z3 timeout reached
// TIMEOUT:      {{.\[37;36m}}TIMEOUT {{.\[0m}}
// TIMEOUT-NOT:  Total Bound

void guard_of_ten(int i, int n,
    int p0, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8,
    int p9) {
  while (i < n && p0 >= 0 && p0 < 9 && p1 >= 0 && p1 < 9 &&
         p2 >= 0 && p2 < 9 && p3 >= 0 && p3 < 9 && p4 >= 0 && p4 < 9 &&
         p5 >= 0 && p5 < 9 && p6 >= 0 && p6 < 9 && p7 >= 0 && p7 < 9 &&
         p8 >= 0 && p8 < 9 && p9 >= 0 && p9 < 9 && p1 != p0 && p2 != p0 &&
         p2 != p1 && p3 != p0 && p3 != p1 && p3 != p2 && p4 != p0 &&
         p4 != p1 && p4 != p2 && p4 != p3 && p5 != p0 && p5 != p1 &&
         p5 != p2 && p5 != p3 && p5 != p4 && p6 != p0 && p6 != p1 &&
         p6 != p2 && p6 != p3 && p6 != p4 && p6 != p5 && p7 != p0 &&
         p7 != p1 && p7 != p2 && p7 != p3 && p7 != p4 && p7 != p5 &&
         p7 != p6 && p8 != p0 && p8 != p1 && p8 != p2 && p8 != p3 &&
         p8 != p4 && p8 != p5 && p8 != p6 && p8 != p7 && p9 != p0 &&
         p9 != p1 && p9 != p2 && p9 != p3 && p9 != p4 && p9 != p5 &&
         p9 != p6 && p9 != p7 && p9 != p8)
    i++;
}

void guard_of_twelve(int i, int n,
    int p0, int p1, int p2, int p3, int p4, int p5, int p6, int p7, int p8,
    int p9, int p10, int p11) {
  while (i < n && p0 >= 0 && p0 < 11 && p1 >= 0 && p1 < 11 &&
         p2 >= 0 && p2 < 11 && p3 >= 0 && p3 < 11 && p4 >= 0 && p4 < 11 &&
         p5 >= 0 && p5 < 11 && p6 >= 0 && p6 < 11 && p7 >= 0 && p7 < 11 &&
         p8 >= 0 && p8 < 11 && p9 >= 0 && p9 < 11 && p10 >= 0 && p10 < 11 &&
         p11 >= 0 && p11 < 11 && p1 != p0 && p2 != p0 && p2 != p1 &&
         p3 != p0 && p3 != p1 && p3 != p2 && p4 != p0 && p4 != p1 &&
         p4 != p2 && p4 != p3 && p5 != p0 && p5 != p1 && p5 != p2 &&
         p5 != p3 && p5 != p4 && p6 != p0 && p6 != p1 && p6 != p2 &&
         p6 != p3 && p6 != p4 && p6 != p5 && p7 != p0 && p7 != p1 &&
         p7 != p2 && p7 != p3 && p7 != p4 && p7 != p5 && p7 != p6 &&
         p8 != p0 && p8 != p1 && p8 != p2 && p8 != p3 && p8 != p4 &&
         p8 != p5 && p8 != p6 && p8 != p7 && p9 != p0 && p9 != p1 &&
         p9 != p2 && p9 != p3 && p9 != p4 && p9 != p5 && p9 != p6 &&
         p9 != p7 && p9 != p8 && p10 != p0 && p10 != p1 && p10 != p2 &&
         p10 != p3 && p10 != p4 && p10 != p5 && p10 != p6 && p10 != p7 &&
         p10 != p8 && p10 != p9 && p11 != p0 && p11 != p1 && p11 != p2 &&
         p11 != p3 && p11 != p4 && p11 != p5 && p11 != p6 && p11 != p7 &&
         p11 != p8 && p11 != p9 && p11 != p10)
    i++;
}
