// Under -zEnableFunctions a read through fgetc, fgets or fread lowers the
// input left in its stream by one, which bounds a loop that reads on every
// pass. That holds only where each read takes input and nothing puts input
// back: a call that may rewind, seek, push back or reach the stream in
// another way leaves the count unknown, a read that may take nothing
// (fgets with room for the null only, fread of no bytes) leaves it as it
// is, and a stream that may be another one on a later pass is no count.
// The loops of the first group keep their bound by the stream; those of
// the others get none from it, whatever the method.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zEnableFunctions -zPrintFunctionBound %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,WHOLE,FUNCTION
// RUN: %mirzel -zEnableFunctions -zExpressBoundsAtSCCHeader %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,NEST
// RUN: %mirzel_test -zEnableFunctions %dataflow_method %own_bounds %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,FUNCTION
// RUN: %mirzel_test -zEnableFunctions %update_chain_method %own_bounds %t.bc \
// RUN:   | FileCheck %s --check-prefixes=CHECK,FUNCTION

#include <stdio.h>

static void show(int c) { putchar(c); }

int characters(FILE *f) {
  int n = 0, c;
  while ((c = fgetc(f)) != EOF) {
    show(c);
    n++;
  }
  return n;
}
// CHECK-LABEL: Function characters
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

int lines(FILE *f) {
  char line[80];
  int n = 0;
  while (fgets(line, sizeof line, f) != NULL)
    n++;
  return n;
}
// CHECK-LABEL: Function lines
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

// The size is at least 2 wherever the read runs.
int lines_of_size(FILE *f, char *line, int size) {
  int n = 0;
  if (size < 2)
    return 0;
  while (fgets(line, size, f) != NULL)
    n++;
  return n;
}
// CHECK-LABEL: Function lines_of_size
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

int blocks(FILE *f) {
  char block[16];
  int n = 0;
  while (fread(block, 1, sizeof block, f) == sizeof block)
    n++;
  return n;
}
// CHECK-LABEL: Function blocks
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

// Each pass after the third rewinds, seeks in a callee or pushes back: a
// 10-character file is read 25 times, not 11.
int rewound(FILE *f) {
  int n = 0, again = 5;
  while (fgetc(f) != EOF) {
    n++;
    if (again > 0 && n % 3 == 0) {
      again--;
      rewind(f);
    }
  }
  return n;
}
// CHECK-LABEL: Function rewound
// CHECK-NOT:   inputStream
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

static void restart(FILE *f) { fseek(f, 0L, SEEK_SET); }

int restarted(FILE *f) {
  int n = 0, again = 5;
  while (fgetc(f) != EOF) {
    n++;
    if (again > 0 && n % 3 == 0) {
      again--;
      restart(f);
    }
  }
  return n;
}
// CHECK-LABEL: Function restarted
// CHECK-NOT:   inputStream
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

int pushed_back(FILE *f) {
  int n = 0, c, again = 5;
  while ((c = fgetc(f)) != EOF) {
    n++;
    if (again > 0) {
      again--;
      ungetc(c, f);
    }
  }
  return n;
}
// CHECK-LABEL: Function pushed_back
// CHECK-NOT:   inputStream
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

// A callee without a body may reach every open stream.
void handle(int c);

int handled(FILE *f) {
  int n = 0, c;
  while ((c = fgetc(f)) != EOF) {
    handle(c);
    n++;
  }
  return n;
}
// CHECK-LABEL: Function handled
// CHECK-NOT:   inputStream
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

// fgets with a size of 1 returns the empty line without reading, fread of
// no items reads nothing: cap bounds these loops.
int lines_small(FILE *f, int size, int cap) {
  char buf[64];
  int n = 0;
  if (size > 64)
    size = 64;
  while (n < cap && fgets(buf, size, f) != NULL)
    n++;
  return n;
}
// CHECK-LABEL: Function lines_small
// CHECK-NOT:   inputStream
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(cap, 0)

int items(FILE *f, int count, int cap) {
  char buf[64];
  int n = 0;
  while (n < cap && fread(buf, 1, count, f) == 0 && !feof(f))
    n++;
  return n;
}
// CHECK-LABEL: Function items
// CHECK-NOT:   inputStream
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  {{[0-9]}} + max(cap, 0)

// Each pass reads from the other stream.
int alternating(FILE *a, FILE *b) {
  FILE *f = a;
  int n = 0;
  while (fgetc(f) != EOF) {
    n++;
    f = f == a ? b : a;
  }
  return n;
}
// CHECK-LABEL: Function alternating
// CHECK-NOT:   inputStream
// CHECK:       line {{[0-9]+}} / {{[0-9]+}}
// CHECK-NEXT:  {{.*}}FAILED

// At the end of the input a read takes nothing and returns EOF, NULL or 0:
// it lowers the count only where the path's branch on its result rules
// that out. Reads whose result shows nothing leave cap to bound the loop.
int capped_characters(FILE *f, int cap) {
  int n = 0;
  while (n < cap && fgetc(f) >= -5)
    n++;
  return n;
}
// CHECK-LABEL: Function capped_characters
// CHECK-NOT:   inputStream
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(cap, 0)

int capped_lines(FILE *f, int cap) {
  char buf[10];
  int n = 0;
  while (n < cap) {
    fgets(buf, 10, f);
    n++;
  }
  return n;
}
// CHECK-LABEL: Function capped_lines
// CHECK-NOT:   inputStream
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(cap, 0)

int capped_blocks(FILE *f, int cap) {
  char block[4];
  int n = 0;
  while (n < cap && fread(block, 1, sizeof block, f) < 100)
    n++;
  return n;
}
// CHECK-LABEL: Function capped_blocks
// CHECK-NOT:   inputStream
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(cap, 0)

// The branch that shows the read took input may come later on the path,
// and a second test of the same result lowers the count no further.
int until_break(FILE *f) {
  int n = 0;
  for (;;) {
    int c = fgetc(f);
    if (c == EOF)
      break;
    n++;
  }
  return n;
}
// CHECK-LABEL: Function until_break
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  2 + max(0, (*(inputStream f ) + 1))

int tested_twice(FILE *f) {
  int n = 0, c;
  while ((c = fgetc(f)) != EOF)
    if (c != EOF)
      n++;
  return n;
}
// CHECK-LABEL: Function tested_twice
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

// A move on any path from the entry to a loop, not only inside it: after a
// branch, in a callee on one side of one, between two loops, in a loop
// before another. Over whole functions the input left on entry bounds no
// loop after it; per loop nest, where the move lies on every path into the
// nest, the bound reads what it leaves.
int moved_after_branch(FILE *f, int k) {
  int n = 0;
  if (k < 0)
    return 0;
  rewind(f);
  while (fgetc(f) != EOF)
    n++;
  return n;
}
// CHECK-LABEL: Function moved_after_branch
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}FAILED
// NEST:        line {{[0-9]+}} / {{[0-9]+}}
// NEST-NEXT:   {{.*}}inputStream_f_rewind_{{[0-9]+}}

int restarted_on_one_side(FILE *f, int k) {
  int n = 0;
  if (k > 0)
    restart(f);
  while (fgetc(f) != EOF)
    n++;
  return n;
}
// CHECK-LABEL: Function restarted_on_one_side
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}FAILED

int moved_between(FILE *f, int k) {
  int n = 0, i;
  for (i = 0; i < k; i++)
    n++;
  fseek(f, 0L, SEEK_SET);
  while (fgetc(f) != EOF)
    n++;
  return n;
}
// CHECK-LABEL: Function moved_between
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}k
// FUNCTION-NEXT: line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}FAILED
// NEST:        inputStream_f_call{{[0-9]*}}_{{[0-9]+}}

int rewound_in_loop(FILE *f, int k) {
  int n = 0, i;
  for (i = 0; i < k; i++)
    if (i == 3)
      rewind(f);
  while (fgetc(f) != EOF)
    n++;
  return n;
}
// CHECK-LABEL: Function rewound_in_loop
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}k
// FUNCTION-NEXT: line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}FAILED

// A move in an outer loop reaches its inner loop's next entry; without one
// the input left bounds the inner loop's passes over all the outer ones.
int rewound_each_pass(FILE *f, int k) {
  int n = 0, i;
  for (i = 0; i < k; i++) {
    while (fgetc(f) != EOF)
      n++;
    rewind(f);
  }
  return n;
}
// CHECK-LABEL: Function rewound_each_pass
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION:    line {{[0-9]+}} / {{[0-9]+}}
// FUNCTION-NEXT: {{.*}}FAILED

int line_per_pass(FILE *f, int k) {
  int n = 0, i, c;
  for (i = 0; i < k; i++)
    while ((c = fgetc(f)) != EOF && c != '\n')
      n++;
  return n;
}
// CHECK-LABEL: Function line_per_pass
// WHOLE:       Total Bound: 1 + max(k, 0) + max(0, (*(inputStream f ) + 1))

// A move after the last loop changes no input the loops read.
int moved_after_loop(FILE *f) {
  int n = 0;
  while (fgetc(f) != EOF)
    n++;
  rewind(f);
  return n;
}
// CHECK-LABEL: Function moved_after_loop
// WHOLE:       line {{[0-9]+}} / {{[0-9]+}}
// WHOLE-NEXT:  1 + max(0, (*(inputStream f ) + 1))

// What a move leaves is a value of its own: a parameter that has its name
// (the rewind is on line 357) leaves it a rank.
int named_like_the_move(FILE *f, int inputStream_f_rewind_357) {
  int n = 0;
  if (inputStream_f_rewind_357 < 0)
    return 0;
  rewind(f);
  while (fgetc(f) != EOF)
    n++;
  for (int i = 0; i < inputStream_f_rewind_357; i++)
    n++;
  return n;
}
// CHECK-LABEL: Function named_like_the_move
// NEST:        line {{[0-9]+}} / {{[0-9]+}}
// NEST-NEXT:   {{.*}}max(inputStream_f_rewind_357, 0)
// NEST:        line {{[0-9]+}} / {{[0-9]+}}
// NEST-NEXT:   {{.*}}inputStream_f_rewind_357_2
