/* A single counting loop: the bound is linear in n. */
int count_up(int n) {
  int s = 0;
  int i = 0;
  while (i < n) {
    s += i;
    i++;
  }
  return s;
}
