void atLimit(int x, int s) {
  while (x > 0) {
    switch (s) {
    case 0: x = x + 1; break;
    case 1: x = x + 2; break;
    case 2: x = x + 3; break;
    case 3: x = x + 4; break;
    case 4: x = x + 5; break;
    case 5: x = x + 6; break;
    case 6: x = x + 7; break;
    case 7: x = x + 8; break;
    case 8: x = x + 9; break;
    case 9: x = x + 10; break;
    case 10: x = x + 11; break;
    case 11: x = x + 12; break;
    case 12: x = x + 13; break;
    case 13: x = x + 14; break;
    case 14: x = x + 15; break;
    case 15: x = x + 16; break;
    case 16: x = x + 17; break;
    case 17: x = x + 18; break;
    case 18: x = x + 19; break;
    case 19: x = x + 20; break;
    case 20: x = x + 21; break;
    case 21: x = x + 22; break;
    case 22: x = x + 23; break;
    case 23: x = x + 24; break;
    case 24: x = x + 25; break;
    case 25: x = x + 26; break;
    case 26: x = x + 27; break;
    case 27: x = x + 28; break;
    case 28: x = x + 29; break;
    case 29: x = x + 30; break;
    case 30: x = x + 31; break;
    case 31: x = x + 32; break;
    case 32: x = x + 33; break;
    case 33: x = x + 34; break;
    case 34: x = x + 35; break;
    case 35: x = x + 36; break;
    case 36: x = x + 37; break;
    case 37: x = x + 38; break;
    case 38: x = x + 39; break;
    case 39: x = x + 40; break;
    case 40: x = x + 41; break;
    case 41: x = x + 42; break;
    case 42: x = x + 43; break;
    case 43: x = x + 44; break;
    case 44: x = x + 45; break;
    case 45: x = x + 46; break;
    case 46: x = x + 47; break;
    case 47: x = x + 48; break;
    case 48: x = x + 49; break;
    case 49: x = x + 50; break;
    case 50: x = x + 51; break;
    case 51: x = x + 52; break;
    case 52: x = x + 53; break;
    case 53: x = x + 54; break;
    case 54: x = x + 55; break;
    case 55: x = x + 56; break;
    case 56: x = x + 57; break;
    case 57: x = x + 58; break;
    default: x = x + 100; break;
    }
  }
}

void beyondLimit(int x, int a, int b, int c, int d, int e, int f, int g,
                 int h) {
  while (x > 0) {
    if (a > x) x = x + 1; else x = x + 2;
    if (b > x) x = x + 1; else x = x + 2;
    if (c > x) x = x + 1; else if (d > x) x = x + 2; else x = x + 3;
    if (e > x) x = x + 1; else if (f > x) x = x + 2;
    else if (g > x) x = x + 3; else if (h > x) x = x + 4; else x = x + 5;
  }
}

// Contextualisation asks the solver about every pair of counter
// transitions, so it runs only up to 60 of them: 59 loop paths and the
// entry are contextualised, 60 loop paths and the entry are not.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -values=false -prove -debug-level 1 | FileCheck %s

// CHECK-LABEL: function atLimit
// CHECK:       termination proof over 60 counter transitions
// CHECK:       contextualize!!
// CHECK:       termination not proved

// CHECK-LABEL: function beyondLimit
// CHECK:       termination proof over 61 counter transitions
// CHECK-NOT:   contextualize!!
// CHECK:       termination not proved
