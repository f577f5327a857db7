; A module that fails LLVM's verifier, and one that cannot be parsed: a clear
; message naming the file, status 1, no stack dump, later entries not read.
;
; RUN: rm -rf %t && mkdir %t && cd %t
; RUN: cp %s broken.ll
; RUN: not %mirzel broken.ll > broken.out 2> broken.err
; RUN: count 0 < broken.out
; RUN: FileCheck %s --check-prefix=BROKEN < broken.err
; BROKEN: mirzel: broken.ll: error: the module is not valid LLVM IR:
; BROKEN-NEXT: Instruction does not dominate all uses!
; BROKEN-NOT: {{Stack dump|PLEASE|Broken module found}}
;
; RUN: echo 'this is not IR' > garbage.ll
; RUN: not %mirzel garbage.ll broken.ll > garbage.out 2> garbage.err
; RUN: FileCheck %s --check-prefix=GARBAGE < garbage.err
; RUN: FileCheck %s --check-prefix=GARBAGE-OUT --match-full-lines < garbage.out
; GARBAGE: mirzel: garbage.ll:1:1: error: expected top-level entity
; GARBAGE-NOT: broken.ll
; GARBAGE-OUT: file garbage.ll
; GARBAGE-OUT-NOT: file broken.ll

define i32 @f(i32 %a) {
entry:
  %x = add i32 %y, 1
  %y = add i32 %a, 1
  ret i32 %x
}
