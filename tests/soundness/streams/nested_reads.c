/* Loops that read a stream inside other loops. main writes the lines "ab",
   "cde" and "f", 9 characters with their newlines, and calls each function
   with the stream at its start, but the last with 2 characters left. */
#include <stdio.h>

/* A line per pass, k passes: over all of them each character is read at
   most once (k = 5: 5 passes, 6 characters besides the newlines). */
int lines(FILE *f, int k) {
  int n = 0, i, c;
  for (i = 0; i < k; i++)
    while ((c = fgetc(f)) != EOF && c != '\n')
      n++;
  return n;
}

/* Words up to a blank, until the end: 1 pass, 9 characters. */
int words(FILE *f) {
  int n = 0, c = 0;
  while (c != EOF)
    while ((c = fgetc(f)) != EOF && c != ' ')
      n++;
  return n;
}

/* Reads to the end and goes back, k times: 3 passes, 2 characters and then
   9 on each later pass. */
int rewound_each_pass(FILE *f, int k) {
  int n = 0, i;
  for (i = 0; i < k; i++) {
    while (fgetc(f) != EOF)
      n++;
    rewind(f);
  }
  return n;
}

int main(void) {
  static char const *const text[] = {"ab\n", "cde\n", "f\n"};
  FILE *f = tmpfile();
  int i, a, b, c;
  if (!f)
    return 1;
  for (i = 0; i < 3; i++)
    fputs(text[i], f);
  rewind(f);
  a = lines(f, 5);
  rewind(f);
  b = words(f);
  rewind(f);
  for (i = 0; i < 7; i++)
    fgetc(f);
  c = rewound_each_pass(f, 3);
  fclose(f);
  return a == 6 && b == 9 && c == 20 ? 0 : 1;
}
