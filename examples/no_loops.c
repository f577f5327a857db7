/* A function without loops: its bound is the constant 1. */
int add_one(int a) { return a + 1; }
