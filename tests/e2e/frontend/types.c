// Types of values: an integer whose variable, parameter or structure field
// the debug information declares unsigned gets the unsigned integer type,
// every other integer the integer type, and an i1 the boolean type. The
// flag reaches no pointee: a global unsigned is a pointer to integer.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc | FileCheck %s
// RUN: %inspect %t.bc -no-unsigned | FileCheck %s --check-prefix=SIGNED

unsigned limit;
int slimit;
struct node { unsigned count; int value; struct node *next; };

// CHECK-LABEL: function mixed
// CHECK:      %cmp = icmp ult i32 %i.0, %n
// CHECK-NEXT:   => (< i n) : bool
// u is a sum that may pass 2^32 - 1: its unsigned comparison is unknown.
// CHECK:      %cmp1 = icmp ult i32 %u.1, %0
// CHECK-NEXT:   => cmp1_{{[0-9]+}} : bool
// CHECK:      locations:
// CHECK-NEXT:   line {{[0-9]+}} (start)
// CHECK-NEXT:     Vars: n : unsigned integer; m : integer;
// CHECK:          Vars: u.0 : unsigned integer; s.0 : integer; i.0 : unsigned integer;
// CHECK:          Vars: u.1 : unsigned integer;
// SIGNED-LABEL: function mixed
// Without the declarations n may be negative: i < n is unknown, n unused.
// SIGNED:         Vars: m : integer;
// SIGNED:         Vars: u.0 : integer; s.0 : integer; i.0 : integer;
unsigned mixed(unsigned n, int m, unsigned *p) {
  unsigned u = 0;
  int s = 0;
  for (unsigned i = 0; i < n; i++) {
    u += i;
    s -= m;
  }
  while (u < limit && s < slimit)
    u++;
  return u + s + *p;
}

// A loaded pointer to a structure points to the tuple with the unsigned
// fields of the debug information; the structure type itself, as the
// parameter's pointee, has signed fields only. The loads through the loop's
// pointer are not defined on entry and become local variables, named after
// the field they read (q_0 for q->count).
// CHECK-LABEL: function walk
// CHECK:      %q.0 = phi %struct.node*
// CHECK-NEXT:   => q : [-> {integer integer [-> {0}] }]
// CHECK:      %0 = load i32, i32* %count
// CHECK-NEXT:   => q_0_{{[0-9]+}} : integer
// CHECK:      %2 = load %struct.node*, %struct.node** %next
// CHECK-NEXT:   => q_2_{{[0-9]+}} : [-> {unsigned integer integer [-> {integer integer [-> {1}] }] }]
// SIGNED-LABEL: function walk
// SIGNED:     %2 = load %struct.node*, %struct.node** %next
// SIGNED-NEXT:   => q_2_{{[0-9]+}} : [-> {integer integer [-> {0}] }]
int walk(struct node *list) {
  int c = 0;
  for (struct node *q = list; q; q = q->next)
    c += q->count + q->value;
  return c;
}

// CHECK-LABEL: function bools
// CHECK:      %tobool = trunc i8 %b.0 to i1
// CHECK-NEXT:   => b : bool
// CHECK:      %lnot = xor i1 %tobool1, true
// CHECK-NEXT:   => (xor b true) : bool
// CHECK:          Vars: c.0 : integer; b.0 : integer;
int bools(int n) {
  int c = 0;
  for (_Bool b = 0; c < n; b = !b)
    c += b;
  return c;
}
