; Values whose LLVM type has no counterpart among the term types (vectors
; here) and the instructions over them: each becomes the local variable of a
; location at its block, of the opaque type "any", as an instruction without
; a rule does; no rule builds a scalar term over them, and a compound type
; over them holds "any" in their place. Before, a vector compare reached the
; comparison term, a vector-typed variable had no type at all, and a pointer
; to a vector had no pointee: each crashed the analyser.
;
; RUN: %inspect %s 2> /dev/null | FileCheck %s
; RUN: %inspect -paths %s > /dev/null 2>&1
; RUN: %mirzel %s > /dev/null 2>&1
; RUN: %mirzel -zPrintRankingFunction -zPrintFunctionBound %s > /dev/null 2>&1

%struct.lanes = type { <4 x i32>, i32, [2 x <2 x float>] }

; CHECK-LABEL: function compare
; CHECK:      %cmp = icmp slt <2 x i32> %va, %b
; CHECK-NEXT:   => cmp_0 : {int -> bool} [Variable]
; CHECK:      %sel = select <2 x i1> %cmp, <2 x i32> %va, <2 x i32> %b
; CHECK-NEXT:   => sel_0 : {int -> integer} [Variable]
; CHECK:      %lane = extractelement <2 x i1> %cmp, i32 0
; CHECK-NEXT:   => lane_0 : bool [Variable]
; CHECK:      %go = and i1 %c, %lane
; CHECK-NEXT:   => (and lane_0 (< (+ i 1 ) first_0) ) : bool [ACIExpr]
define i32 @compare(<2 x i32> %a, <2 x i32> %b, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %va = insertelement <2 x i32> %a, i32 %i, i32 0
  %cmp = icmp slt <2 x i32> %va, %b
  %sel = select <2 x i1> %cmp, <2 x i32> %va, <2 x i32> %b
  %lane = extractelement <2 x i1> %cmp, i32 0
  %first = extractelement <2 x i32> %sel, i32 0
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %first
  %go = and i1 %c, %lane
  br i1 %go, label %loop, label %exit
exit:
  ret i32 %i
}

; A vector bit-cast to an integer is no integer term: the cast table has no
; cell for an operand without a type.
; CHECK-LABEL: function cast
; CHECK:      %c = icmp slt i64 %i.next, %bits
; CHECK-NEXT:   => (< (+ i 1 ) bits_0) : bool [CmpExpr]
; CHECK:      locations:
; CHECK-NEXT:   line 0 (start)
; CHECK-NEXT:     Vars:{{$}}
; CHECK-NEXT:     LVars: bits_0 : integer;
define i64 @cast(<2 x i32> %a) {
entry:
  br label %loop
loop:
  %i = phi i64 [ 0, %entry ], [ %i.next, %loop ]
  %bits = bitcast <2 x i32> %a to i64
  %i.next = add nsw i64 %i, 1
  %c = icmp slt i64 %i.next, %bits
  br i1 %c, label %loop, label %exit
exit:
  ret i64 %i
}

; A vector carried around the loop: its variables have the opaque type.
; CHECK-LABEL: function carried
; CHECK:      %v = phi <2 x i32> [ %a, %entry ], [ %v.next, %loop ]
; CHECK-NEXT:   => v : {int -> integer} [Variable]
; CHECK:      %bits = bitcast <2 x i32> %v.next to i64
; CHECK-NEXT:   => bits_0 : integer [Variable]
; CHECK:      locations:
; CHECK:          Vars: i : integer; v : {int -> integer};
; CHECK-NEXT:     LVars: v_0_2 : {int -> integer}; bits_0 : integer;
define i32 @carried(<2 x i32> %a, i32 %n) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %v = phi <2 x i32> [ %a, %entry ], [ %v.next, %loop ]
  %v.next = add <2 x i32> %v, <i32 1, i32 1>
  %bits = bitcast <2 x i32> %v.next to i64
  %t = trunc i64 %bits to i32
  %i.next = add nsw i32 %i, 1
  %c = icmp slt i32 %i.next, %t
  br i1 %c, label %loop, label %exit
exit:
  ret i32 %i
}

; A vector is an array of its elements: a pointer to one points to such an
; array, and a structure with vector fields and an array of vectors hold
; arrays for them.
; CHECK-LABEL: function lanes
; CHECK:      %q = getelementptr <4 x i32>, <4 x i32>* %p, i32 %i
; CHECK-NEXT:   => (getElementPtr p i) : [-> {int -> integer}] [GetElementPtr]
; CHECK:      locations:
; CHECK-NEXT:   line 0 (start)
; CHECK-NEXT:     Vars: p : [-> {int -> integer}]; s : [-> {{[{][{]}}int -> integer} integer {int -> {int -> real}} }];
define i32 @lanes(%struct.lanes* %s, <4 x i32>* %p) {
entry:
  br label %loop
loop:
  %i = phi i32 [ 0, %entry ], [ %i.next, %loop ]
  %f = getelementptr %struct.lanes, %struct.lanes* %s, i32 0, i32 1
  %k = load i32, i32* %f
  %q = getelementptr <4 x i32>, <4 x i32>* %p, i32 %i
  %w = load <4 x i32>, <4 x i32>* %q
  %e = extractelement <4 x i32> %w, i32 2
  %i.next = add nsw i32 %i, %e
  %c = icmp slt i32 %i.next, %k
  %nonnull = icmp ne <4 x i32>* %q, null
  %go = and i1 %c, %nonnull
  br i1 %go, label %loop, label %exit
exit:
  ret i32 %i
}
