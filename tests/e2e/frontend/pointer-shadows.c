struct node {
  struct node *next;
  int value;
};

int length(struct node *list) {
  int n = 0;
  struct node *p = list;
  while (p != 0) {
    p = p->next;
    n++;
  }
  return n;
}

int count(int n) {
  int i = 0;
  while (i < n)
    i++;
  return i;
}

// Every pointer variable of a location gets an integer shadow (in a
// command-line run named like the pointer itself) and a heap-depth shadow
// ("_heap"), both variables of the pointer's location, and every
// substitution binds them next to the pointer: three bindings for p. A
// comparison with the null pointer gets its integer view, in which the
// null pointer is 0, next to it in the path's conditions. The loop's own
// path (the self-connection) binds the header's variables to their values
// after one iteration.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc -paths -values=false -print-abstract-program | FileCheck --match-full-lines %s

// CHECK-LABEL: function length
// CHECK:      control location: line 9{{$}}
// CHECK-NEXT: Vars:
// CHECK-NEXT:   ConstantNullPointer
// CHECK-NEXT:   list
// CHECK-NEXT:   list
// CHECK-NEXT:   list_heap
// CHECK:      control location: line 9 / 9
// CHECK:      incoming paths from line 9 / 9
// CHECK-NEXT: # paths: 1
// CHECK-NEXT: --------
// CHECK-NEXT: (/= p 0)
// CHECK-NEXT: (/= p 0)
// CHECK:      Vars:
// CHECK-NEXT:   p.0
// CHECK-NEXT:   p.0
// CHECK-NEXT:   p.0_heap
// CHECK-NEXT: LVars:
// CHECK-NEXT: Incoming Substs:
// CHECK-NEXT: from line 9:
// CHECK-NEXT: p -> list
// CHECK-NEXT: p -> list
// CHECK-NEXT: p -> list_heap
// CHECK-NEXT: from line 9 / 9:
// CHECK-NEXT: p -> [[NEXT:p_0_[0-9]+]]
// CHECK-NEXT: p -> [[NEXT]]
// CHECK-NEXT: p -> [[NEXT]]_heap

// CHECK-LABEL: function count
// CHECK:      control location: line 18 / 18
// CHECK:      Vars:
// CHECK-NEXT:   i.0
// CHECK-NEXT: LVars:
// CHECK-NEXT: Incoming Substs:
// CHECK-NEXT: from line 18:
// CHECK-NEXT: i -> 0
// CHECK-NEXT: from line 18 / 18:
// CHECK-NEXT: i -> (+ i 1 )
