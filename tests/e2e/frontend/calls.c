// In a default run a call is a value without a rule: it becomes the call's
// local variable, named after the instruction and its line, at a control
// location made for the call's own block (the body's, the latch's), which
// the loop header dominates.
//
// RUN: %clang_bc %s -o %t.bc
// RUN: %inspect %t.bc | FileCheck %s

int next(int);
int apply(int (*f)(int), int n) {
  int s = 0;
  for (int i = 0; i < n; i = next(i))
    s += f(i);
  return s;
}

// CHECK-LABEL: function apply
// CHECK:      %call = call i32 %f(i32 noundef %i.0)
// CHECK-NEXT:   => call_13 : integer [Variable]
// CHECK:      %call1 = call i32 @next(i32 noundef %i.0)
// CHECK-NEXT:   => call1_12 : integer [Variable]
// CHECK:      locations:
// CHECK-NEXT:   line 12 (start)
// CHECK-NEXT:     Vars: n : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 12 / 12] [line 13] [line 12]
// CHECK-NEXT:   line 12 / 12
// CHECK-NEXT:     Vars: s.0 : integer; i.0 : integer;
// CHECK-NEXT:     LVars:
// CHECK-NEXT:     dominates: [line 13] [line 12]
// CHECK-NEXT:   line 13
// CHECK-NEXT:     Vars:
// CHECK-NEXT:     LVars: call_13 : integer;
// CHECK-NEXT:     dominates: [line 12]
// CHECK-NEXT:   line 12
// CHECK-NEXT:     Vars:
// CHECK-NEXT:     LVars: call1_12 : integer;
// CHECK-NEXT:     dominates:{{$}}

// A parameter's name is taken: a call whose label would read like it (the
// call on line 46 below, beside the parameter "call_46") takes a rank.
int step(int);
int beside_parameter(int call_46, int n) {
  int s = 0;
  for (int i = 0; i < n; i++)
    s += step(call_46);
  return s;
}

// CHECK-LABEL: function beside_parameter
// CHECK:      %call = call i32 @step(i32 noundef %call_46)
// CHECK-NEXT:   => call_46_2 : integer [Variable]
