// Memory read through a pointer to another type is named by the cell it
// reaches in the memory's own layout: the indices are read in the type they
// were written for, and their byte offset is looked up in the global's own
// type, or the one its initialiser gives it, or the pointee of the argument
// the address starts from. Where no cell of the type read starts there, the
// read is a value of its own, named after its memory and line.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %mirzel -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel -zExpressBoundsAtSCCHeader -zPrintFunctionBound %t.bc | FileCheck %s
// RUN: %mirzel_test %update_chain_method -zPrintFunctionBound %t.bc | FileCheck %s

struct Three { int a; int b; int c; };
struct LongInt { long x; int y; };
struct Pair { int a; int b; };
struct Three three = { 0, 0, 5 };
int rows[3][4];
struct Pair pairs[4];

// A field read through its own type.
// CHECK-LABEL: Function own_type
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(2, three)
void own_type(int m) { for (int i = three.c; i < m; i++) ; }

// y lies at byte 8: three.c.
// CHECK-LABEL: Function other_structure
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(2, three)
void other_structure(int m) { for (int i = ((struct LongInt *)&three)->y; i < m; i++) ; }

// Rows of three over rows of four: byte 16 is rows[1][0].
// CHECK-LABEL: Function other_row_width
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - {{\[\[}}*rows 1] 0]
void other_row_width(int m) { for (int i = ((int (*)[3])rows)[1][1]; i < m; i++) ; }

// Triples over pairs: byte 24 is pairs[3].a.
// CHECK-LABEL: Function other_element_size
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(0, [*pairs 3])
void other_element_size(int m) { for (int i = ((struct Three *)pairs)[2].a; i < m; i++) ; }

// The initialisers lay these out as { i8, i8, i32, i32 } and with an
// explicit padding field after the first int; their reads keep the fields
// of their C types: d and z are fields 2 and 3 there.
struct Bits { int a : 4; int b : 4; int x : 4; int c; int d; } bits = { 1, 2, 3, 5, 9 };
union CharOrLong { char c; long l; };
struct Tagged { int a; union CharOrLong u; int b; int z; } tagged = { 1, { .c = 2 }, 3, 8 };

// CHECK-LABEL: Function after_bit_fields
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(2, bits)
void after_bit_fields(int m) { for (int i = bits.d; i < m; i++) ; }

// CHECK-LABEL: Function after_padded_union
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(3, tagged)
void after_padded_union(int m) { for (int i = tagged.z; i < m; i++) ; }

// Behind an argument: byte 12 is field 1 of the pair after the first.
// CHECK-LABEL: Function through_argument
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - Select(1, [*p 1])
void through_argument(int m, struct Pair *p) { for (int i = ((struct Three *)p)[1].a; i < m; i++) ; }

// No int starts at byte 6, and a variable index may reach either field.
// CHECK-LABEL: Function inside_field
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - three_[[#@LINE+1]]
void inside_field(int m) { for (int i = *(int *)((char *)&three.b + 2); i < m; i++) ; }

// CHECK-LABEL: Function several_fields
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - p_[[#@LINE+1]]
void several_fields(int m, struct Pair *p, int k) { for (int i = ((int *)p)[k]; i < m; i++) ; }

// p[1].n has the bytes of p->d[0]: C has no arrays of structures with a
// flexible array member, so the neighbour is undeclared.
struct F { unsigned n; int d[]; };
// CHECK-LABEL: Function flexible_neighbour
// CHECK:       Total Bound: {{(1 \+ max\(0, \()?}}m - p_1_0_[[#@LINE+1]]
void flexible_neighbour(int m, struct F *p) { for (int i = p[1].n; i < m; i++) ; }
