; A branch on a PHI node of constants: along each way into `second` its
; condition is a constant, so one side of it is impossible. C cannot keep
; such a branch (clang and the preparation fold it), hence IR.
;
; Without the early path consistency check all four prefixes reach the
; header; with it the two that take the excluded side are dropped while
; they are enumerated.
;
; RUN: %inspect %s -values=false -paths -print-slices | FileCheck --match-full-lines %s
; RUN: %inspect %s -values=false -paths -print-slices -early-check \
; RUN:   -print-abstract-program | FileCheck --match-full-lines %s --check-prefix=EARLY

; CHECK:      connector line 0 / 0
; CHECK-NEXT:   level 1 h
; CHECK-NEXT:   level 2 body
; CHECK-NEXT:   level 2 second
; CHECK-NEXT:   prefixes to line 0 / 0: 4

; EARLY:      connector line 0 / 0
; EARLY:        prefixes to line 0 / 0: 2
; EARLY:      incoming paths from line 0 / 0
; EARLY-NEXT: # paths: 2
; EARLY-NOT:  inconsistent incoming paths

define i32 @constant(i32 %n, i32 %m) {
entry:
  br label %h

h:
  %i = phi i32 [ 0, %entry ], [ %i2, %join ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit

body:
  %d = icmp sgt i32 %i, %m
  br i1 %d, label %left, label %right

left:
  br label %second

right:
  br label %second

second:
  %f = phi i1 [ true, %left ], [ false, %right ]
  br i1 %f, label %x, label %y

x:
  %a = add i32 %i, 2
  br label %join

y:
  %b = add i32 %i, 1
  br label %join

join:
  %i2 = phi i32 [ %a, %x ], [ %b, %y ]
  br label %h

exit:
  ret i32 %i
}
