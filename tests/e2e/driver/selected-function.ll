; Selecting a function by name: a declaration is no function to analyse, and
; a function that argument promotion replaces by a new one of the same name
; is still found.
;
; RUN: not %mirzel -zF=ext %s > declaration.out
; RUN: FileCheck %s --check-prefix=DECLARATION --match-full-lines --strict-whitespace < declaration.out
; RUN: count 1 < declaration.out
; DECLARATION:specified function does not exist
;
; RUN: not %mirzel -zF=llvm.dbg.value %s > intrinsic.out
; RUN: FileCheck %s --check-prefix=DECLARATION --match-full-lines --strict-whitespace < intrinsic.out
;
; RUN: %mirzel -zF=get -zPrintFunctionBound %s > promoted.out
; RUN: FileCheck %s --check-prefix=PROMOTED --match-full-lines --strict-whitespace < promoted.out
; RUN: count 5 < promoted.out
; PROMOTED:{{^$}}
; PROMOTED-NEXT: Function get
; PROMOTED-EMPTY:
; PROMOTED-EMPTY:
; PROMOTED-NEXT:Total Bound: 1
;
; The walk over all functions passes declarations and intrinsics over.
; RUN: %mirzel %s > all.out
; RUN: FileCheck %s --check-prefix=ALL --match-full-lines --strict-whitespace < all.out
; RUN: count 6 < all.out
; ALL:{{^$}}
; ALL-NEXT: Function get
; ALL-EMPTY:
; ALL-EMPTY:
; ALL-NEXT: Function user
; ALL-EMPTY:

declare i32 @ext(i32)
declare void @llvm.dbg.value(metadata, metadata, metadata)

define internal i32 @get(i32* %p) {
entry:
  %v = load i32, i32* %p
  %r = add i32 %v, 1
  ret i32 %r
}

define i32 @user(i32 %x) {
entry:
  %slot = alloca i32
  store i32 %x, i32* %slot
  %r = call i32 @get(i32* %slot)
  %s = call i32 @ext(i32 %r)
  ret i32 %s
}
