/* Streams moved back after a branch, between two loops, in a loop before
   another loop, or before a loop that another loop follows. main writes 100 characters to a file, then before each call
   reads the first 60 of them: every function starts with 40 characters
   left, yet its loops after the move read all 100. */
#include <stdio.h>

/* k >= 0: goes back to the start, then counts every character (100 passes). */
int count_from_start(FILE *f, int k) {
  int n = 0;
  if (k < 0)
    return 0;
  rewind(f);
  while (fgetc(f) != EOF)
    n++;
  return n;
}

/* Counts to the end (40), goes back, counts again (100): 140 passes. */
int count_twice(FILE *f) {
  int n = 0;
  while (fgetc(f) != EOF)
    n++;
  fseek(f, 0L, SEEK_SET);
  while (fgetc(f) != EOF)
    n++;
  return n;
}

/* Goes back to the start on the fourth of k passes, then counts every
   character: k + 100 passes for k >= 4. */
int rewound_in_loop(FILE *f, int k) {
  int n = 0, i;
  for (i = 0; i < k; i++)
    if (i == 3)
      rewind(f);
  while (fgetc(f) != EOF)
    n++;
  return n + i;
}

/* Goes back to the start and counts every character, then makes k more
   passes that read nothing: 100 + k passes. The loop after the one that
   reads is taken first, and must not hide the move from it. */
int count_then_more(FILE *f, int k) {
  int n = 0, i;
  rewind(f);
  while (fgetc(f) != EOF)
    n++;
  for (i = 0; i < k; i++)
    n++;
  return n;
}

static void leave_40(FILE *f) {
  int i;
  rewind(f);
  for (i = 0; i < 60; i++)
    fgetc(f);
}

int main(void) {
  FILE *f = tmpfile();
  int i, a, b, c, d;
  if (!f)
    return 1;
  for (i = 0; i < 100; i++)
    fputc('a', f);
  leave_40(f);
  a = count_from_start(f, 1);
  leave_40(f);
  b = count_twice(f);
  leave_40(f);
  c = rewound_in_loop(f, 5);
  leave_40(f);
  d = count_then_more(f, 3);
  fclose(f);
  return a == 100 && b == 140 && c == 105 && d == 103 ? 0 : 1;
}
