; The edge of a switch into a block holds for every case value that leads
; there; the edge into the default block for every value that leads
; nowhere else, a case that leads there too among them. A switch on a value
; that may have wrapped decides no edge. clang keeps a block per label group
; at -O0, hence IR.
;
; RUN: %inspect %s -values=false -paths -function=to_default \
; RUN:   -print-abstract-program | FileCheck --match-full-lines %s
; RUN: %inspect %s -values=false -paths -function=wrapped \
; RUN:   -print-abstract-program | FileCheck --match-full-lines %s --check-prefix=WRAPPED

; Cases 2 and 5 go to the default block, 1 and 4 to the restart. One prefix
; takes each edge.
; CHECK:      incoming paths from line 0 / 0
; CHECK-NEXT: # paths: 2
; CHECK-NEXT: --------
; CHECK-NEXT: (and (/= (- n i) 1) (/= (- n i) 4) )
; CHECK-NEXT: (< i n)
; CHECK-NEXT: init for line 0 / 0:
; CHECK-NEXT: i -> (+ i 1 )
; CHECK-NEXT: Constraints on Variables:
; CHECK-NEXT: --------
; CHECK-NEXT: --------
; CHECK-NEXT: (or (= (- n i) 1) (= (- n i) 4) )
; CHECK-NEXT: (< i n)
; CHECK-NEXT: init for line 0 / 0:
; CHECK-NEXT: i -> 0

define i32 @to_default(i32 %n) {
entry:
  br label %h

h:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  %c = icmp slt i32 %i, %n
  br i1 %c, label %body, label %exit

body:
  %d = sub nsw i32 %n, %i
  switch i32 %d, label %step [
    i32 2, label %step
    i32 1, label %restart
    i32 5, label %step
    i32 4, label %restart
  ]

restart:
  br label %latch

step:
  %s = add nsw i32 %i, 1
  br label %latch

latch:
  %next = phi i32 [ 0, %restart ], [ %s, %step ]
  br label %h

exit:
  ret i32 %i
}

; k << 28 may have wrapped: no reading of it is the value the switch
; compares, and its edges carry no condition.
; WRAPPED:      incoming paths from line 0 / 0
; WRAPPED-NEXT: # paths: 2
; WRAPPED-NEXT: --------
; WRAPPED-NEXT: (< i 10)
; WRAPPED-NEXT: init for line 0 / 0:
; WRAPPED-NEXT: i -> (+ i 1 )
; WRAPPED-NEXT: Constraints on Variables:
; WRAPPED-NEXT: --------
; WRAPPED-NEXT: --------
; WRAPPED-NEXT: (< i 10)
; WRAPPED-NEXT: init for line 0 / 0:

define i32 @wrapped(i32 %k) {
entry:
  %x = shl i32 %k, 28
  br label %h

h:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  %c = icmp slt i32 %i, 10
  br i1 %c, label %body, label %exit

body:
  switch i32 %x, label %step [
    i32 0, label %restart
  ]

restart:
  br label %latch

step:
  %s = add nsw i32 %i, 1
  br label %latch

latch:
  %next = phi i32 [ 0, %restart ], [ %s, %step ]
  br label %h

exit:
  ret i32 %i
}
