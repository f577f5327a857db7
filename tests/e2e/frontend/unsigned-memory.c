// Memory declared unsigned read into a signed value: the loop starts at the
// int value of the memory, which is negative from 2^31 on, so the bound names
// the read itself (its memory and line), not the memory's unsigned value.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc | FileCheck %s

unsigned ug;
static unsigned us;
unsigned cells[4];
struct upair { int a; unsigned b; } pair;
int g;

// CHECK-LABEL: Function global
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - ug_[[#@LINE+1]]
void global(int m) { for (int i = ug; i < m; i++) ; }

// CHECK-LABEL: Function file_static
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - us_[[#@LINE+1]]
void file_static(int m) { for (int i = us; i < m; i++) ; }
void set_static(unsigned v) { us = v; }

// CHECK-LABEL: Function cell
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - cells_2_[[#@LINE+1]]
void cell(int m) { for (int i = cells[2]; i < m; i++) ; }

// CHECK-LABEL: Function field
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - pair_1_[[#@LINE+1]]
void field(int m) { for (int i = pair.b; i < m; i++) ; }

// CHECK-LABEL: Function through_pointer
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - a_1_[[#@LINE+1]]
void through_pointer(int m, unsigned *a) { for (int i = a[1]; i < m; i++) ; }

// Signed memory keeps its name.
// CHECK-LABEL: Function signed_global
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - *g
void signed_global(int m) { for (int i = g; i < m; i++) ; }

// An unsigned value stored into signed memory: the memory holds its int
// value, named after the store; a signed value keeps its own name.
void keep(int *p);
// CHECK-LABEL: Function unsigned_stored
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - _[[#@LINE+1]]
void unsigned_stored(unsigned n, int m) { int i = n; for (; i < m; i++) ; keep(&i); }

// CHECK-LABEL: Function signed_stored
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - n
void signed_stored(int n, int m) { int i = n; for (; i < m; i++) ; keep(&i); }

// The forms of reaching unsigned memory are many; a read takes the memory's
// name only where the debug information declares it with the read's sign.
struct { int a; unsigned x; } anon;
union { unsigned u; int i; } un;
unsigned *gp;

// CHECK-LABEL: Function anonymous_field
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - anon_1_[[#@LINE+1]]
void anonymous_field(int m) { for (int i = anon.x; i < m; i++) ; }

// CHECK-LABEL: Function union_member
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - un_0_[[#@LINE+1]]
void union_member(int m) { for (int i = un.u; i < m; i++) ; }

// CHECK-LABEL: Function through_global_pointer
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - _[[#@LINE+1]]
void through_global_pointer(int m) { for (int i = *gp; i < m; i++) ; }

// Past the size debug information gives a structure, the unsigned element
// of its flexible array member (or zero-length array), not its int first
// field again.
struct flex { int n; unsigned d[]; } flex = { 0, { 0, 4294967293u } };
struct zero { int n; unsigned d[0]; };

// CHECK-LABEL: Function flexible_element
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - flex_1_1_[[#@LINE+1]]
void flexible_element(int m) { for (int i = flex.d[1]; i < m; i++) ; }

// CHECK-LABEL: Function zero_length_element
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - z_1_1_[[#@LINE+1]]
void zero_length_element(int m, struct zero *z) { for (int i = z->d[1]; i < m; i++) ; }

// An unsigned value stored into unsigned memory and read back into an int
// is the read's value, not the stored one.
// CHECK-LABEL: Function stored_then_read
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - ug_[[#@LINE+1]]
void stored_then_read(unsigned v, int m) { ug = v; int n = ug; for (int i = n; i < m; i++) ; }
