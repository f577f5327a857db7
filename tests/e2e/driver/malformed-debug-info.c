struct P { unsigned a; int b; };
int count(int n, struct P s) {
  for (int i = 0; i < n; i++)
    s.a++;
  return s.a;
}
// Debug information whose operands are of the wrong kind, as a damaged
// bitcode file may hold them. LLVM's verifier lets a name or a structure
// member of the wrong kind pass: one error line naming the file, status 1,
// nothing analysed, no crash report. A variable's type of the wrong kind
// makes LLVM's reader drop the debug information: the module is analysed
// without it.
//
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: %clang_bc %s -o good.bc
// RUN: %mirzel good.bc | FileCheck %s --check-prefix=GOOD
// GOOD: Function count
//
// RUN: %damage_debug_info good.bc -variable=n -field=name -o name.bc
// RUN: not %mirzel name.bc > name.out 2> name.err
// RUN: count 0 < name.out
// RUN: FileCheck %s --check-prefix=NAME < name.err
// NAME: mirzel: name.bc: error: malformed debug information: the name of parameter 1 of count is not a string
// RUN: count 1 < name.err
//
// RUN: %damage_debug_info good.bc -variable=i -field=name -o local.bc
// RUN: not %mirzel local.bc 2>&1 | FileCheck %s --check-prefix=LOCAL
// LOCAL: mirzel: local.bc: error: malformed debug information: the name of a local variable of count on line 3 is not a string
//
// RUN: %damage_debug_info good.bc -variable=s -field=member -o member.bc
// RUN: not %mirzel member.bc 2>&1 | FileCheck %s --check-prefix=MEMBER
// MEMBER: mirzel: member.bc: error: malformed debug information: an element of structure P is not debug information
//
// The tools that prepare a module as mirzel does stop the same way.
// RUN: not %mirzel_count name.bc -o counted.bc -index index.json 2>&1 | FileCheck %s --check-prefix=COUNT
// RUN: not %inspect name.bc 2>&1 | FileCheck %s --check-prefix=COUNT
// COUNT: name.bc: error: malformed debug information: the name of parameter 1 of count is not a string
//
// RUN: %damage_debug_info good.bc -variable=i -field=type -o type.bc
// RUN: %mirzel type.bc > type.out 2> type.err
// RUN: FileCheck %s --check-prefix=TYPE < type.err
// RUN: FileCheck %s --check-prefix=GOOD < type.out
// TYPE: warning: ignoring invalid debug info in type.bc
// TYPE-NOT: {{Stack dump|PLEASE|error}}
