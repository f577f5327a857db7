int nondet(void);

void count_up(int n) {
  int i = 0;
  while (i < n)
    i++;
}

void do_while(int n) {
  int i = 0;
  do {
    i++;
  } while (i < n);
}

void nests(int n, int m) {
  int i, j, k = 0;
  for (i = 0; i < n; i++)
    for (j = 0; j < m; j++)
      k++;
  while (k > 0)
    k -= 2;
}

void calls(int n) {
  int x = nondet();
  while (x > n)
    x = x - nondet();
}

void caller(int n) {
  while (n > 0) {
    count_up(n);
    n--;
  }
}

void doubling(int x) {
  while (x > 0)
    x = 2 * x;
}

void growing(unsigned x) {
  while (x > 0)
    x++;
}
// The code above keeps its lines.
//
// mirzel-count: the module prepared as mirzel prepares it, instrumented to
// count each loop's returns to its header per activation and per entry
// into a top-level loop, with an index that names everything as mirzel's
// output does.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o count.bc
// RUN: %mirzel_count count.bc -o counted.bc -index index.json
// RUN: %clang -c %S/../../tools/mirzel-count-runtime.c -o runtime.o
// RUN: %clang counted.bc runtime.o -o count
//
// Loops by the header's line (the first line of a do-while body), the
// latch's and the start of the loop; nested loops by their parent; nests
// in the order of LLVM's loop info, which is mirzel's order of nests; the
// values on entry into a nest (a header's phi too where it starts from a
// constant, i = 0; every parameter, which a nest's bound may name) and the
// calls by the names of the bounds.
// RUN: python3 %S/../Inputs/count_index.py index.json > index.out
// RUN: FileCheck %s --check-prefix=INDEX --match-full-lines --strict-whitespace < index.out
// INDEX:0 count_up | loop 0: 5 / 5 from 5 | nests in order 0 | entry into 0: i=i_5 n | no calls
// INDEX-NEXT:1 do_while | loop 0: 12 / 13 from 11 | nests in order 0 | entry into 0: i=i_12 n | no calls
// INDEX-NEXT:2 nests | loop 0: 18 / 18 from 18; loop 1: 19 / 19 from 19 in 0; loop 2: 21 / 21 from 21 | nests in order 2 0 | entry into 0: i=i_18 k=k_17 n m; entry into 2: k=k_21 k=k_17_2 n m | no calls
// INDEX-NEXT:3 calls | loop 0: 27 / 27 from 27 | nests in order 0 | entry into 0: x=x_27 call_26 n | call call_26 as 0; call call1_28 as 1 in 0
// INDEX-NEXT:4 caller | loop 0: 32 / 32 from 32 | nests in order 0 | entry into 0: n1=n1_32 n | no calls
//
// The names and the order of nests are mirzel's.
// RUN: %mirzel count.bc | FileCheck %s --check-prefix=NAMES
// NAMES: Function do_while
// NAMES: line 12 / 13
// RUN: %mirzel_test %update_chain_method -zExpressBoundsAtSCCHeader count.bc | FileCheck %s --check-prefix=NESTS
// NESTS: Function nests
// NESTS-EMPTY:
// NESTS-NEXT: line 21 / 21
// NESTS-NEXT: k
// NESTS-NEXT: line 18 / 18
//
// One run per line: function, seed, arguments, fixed values of calls,
// writes into the memory of pointer arguments (none here).
// RUN: printf '0 1 1 5 0 0\n1 1 1 3 0 0\n1 1 1 -2 0 0\n2 1 2 3 2 0 0\n3 1 1 2 2 0 9 1 1 0\n3 1 1 2 1 0 1 0\n4 1 1 2 0 0\n5 1 1 3 0 0\n6 1 1 1 0 0\n' > runs.in
// RUN: ./count < runs.in > runs.out
// RUN: FileCheck %s --check-prefix=RUNS --match-full-lines < runs.out
// RUNS:N 0 0 done 5 | 0 5 | |
// RUNS-NEXT:A 0 done 5 | 5 | |
// RUNS-NEXT:E ok
//
// The body of a do-while loop returns to it once less than it runs.
// RUNS-NEXT:N 1 0 done 2 | 0 3 | |
// RUNS-NEXT:A 1 done 2 | 3 | |
// RUNS-NEXT:E ok
// RUNS-NEXT:N 1 0 done 0 | 0 -2 | |
// RUNS-NEXT:A 1 done 0 | -2 | |
// RUNS-NEXT:E ok
//
// Per nest entry, the counts of that entry's loops and the values it
// starts from; per activation, all counts.
// RUNS-NEXT:N 2 0 done 3 6 0 | 0 0 3 2 | |
// RUNS-NEXT:N 2 2 done 0 0 3 | 6 6 3 2 | |
// RUNS-NEXT:A 2 done 3 6 3 | 3 2 | |
// RUNS-NEXT:E ok
//
// Calls return the values the line fixes: x = 9, then 1 at every step. A
// call that returns several values is marked so.
// RUNS-NEXT:N 3 0 done 7 | 9 9 2 | - 1 |
// RUNS-NEXT:A 3 done 7 | 2 | 9 1 |
// RUNS-NEXT:E ok
// RUNS-NEXT:N 3 0 done {{[0-9]+}} | 1 1 2 | - {{[-0-9*]+}} |
// RUNS-NEXT:A 3 done {{[0-9]+}} | 2 | 1 {{[-0-9*]+}} |
// RUNS-NEXT:E ok
//
// Each activation of a called function is a record of its own, written
// when it returns.
// RUNS-NEXT:N 0 0 done 2 | 0 2 | |
// RUNS-NEXT:A 0 done 2 | 2 | |
// RUNS-NEXT:N 0 0 done 1 | 0 1 | |
// RUNS-NEXT:A 0 done 1 | 1 | |
// RUNS-NEXT:N 4 0 done 2 | 2 2 | |
// RUNS-NEXT:A 4 done 2 | 2 | |
// RUNS-NEXT:E ok
//
// Signed overflow ends the run without the records of what was open; a
// loop that reaches the cap ends it with its counts so far.
// RUNS-NEXT:E overflow
// RUNS-NEXT:N 6 0 open 100000 | 1 1 | |
// RUNS-NEXT:A 6 open 100000 | 1 | |
// RUNS-NEXT:E capped
// RUNS-NOT:{{.}}
