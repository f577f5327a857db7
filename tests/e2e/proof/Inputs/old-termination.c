/* Independent loops that move a variable towards or away from its exit condition. */
void count(int n) {
  for (int i = 0; i < n; i++) {
  }
}

void diverge(int x) {
  while (x > 0)
    x++;
}

int halve(int x) {
  int s = 0;
  /* x = 5 goes to 2, then 1, so s ends at 2. */
  while (x > 1) {
    x = x / 2;
    s++;
  }
  return s;
}

void twice(int x, int n) {
  while (x < n)
    x = 2 * x;
}

void differ(int x, int y) {
  while (x != y)
    x--;
}
