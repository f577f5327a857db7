; The translation of values and instructions into terms, one case per row of
; the table: integer constants of every width (i1 gives a boolean constant, a
; constant beyond 64 bits a fresh "ConstantInt" variable), casts that vanish
; between integers and casts that stay, select, LLVM 14's fneg and freeze,
; floating constants of every format, constant expressions, and values without
; a rule, which become local variables of a location at their own block (calls
; too, in a default run) or fresh variables of the start location. So do
; narrowings and unsigned comparisons of values that may lie outside the range
; read (an int parameter may be negative), and every floating-point comparison
; and conversion to an integer.
;
; RUN: %inspect %s 2> %t.err | FileCheck %s
; RUN: FileCheck %s --check-prefix=ERR < %t.err
; RUN: %inspect %s -enable-functions 2> /dev/null | FileCheck %s --check-prefix=FUNCS

; CHECK:      %i = phi i32 [ 0
; CHECK-NEXT:   => i : integer [Variable]
; CHECK:      %go = icmp slt i32 %i
; CHECK-NEXT:   => (< i n) : bool [CmpExpr]
; CHECK:      %t8 = trunc i32 %i to i8
; CHECK-NEXT:   => t8_0 : integer [Variable]
; CHECK:      %c8 = icmp slt i8 %t8
; CHECK-NEXT:   => (< t8_0 -100) : bool [CmpExpr]
; CHECK:      %t16 = trunc i32 %i to i16
; CHECK-NEXT:   => t16_0 : integer [Variable]
; CHECK:      %c16 = icmp sgt i16 %t16
; CHECK-NEXT:   => (> t16_0 300) : bool [CmpExpr]
; CHECK:      %w64 = sext i32 %i to i64
; CHECK-NEXT:   => i : integer [Variable]
; CHECK:      %y64 = add nsw i64 %x64
; CHECK-NEXT:   => (+ i x64 ) : integer [AssocExpr]
; CHECK:      %c64 = icmp eq i64 %y64
; CHECK-NEXT:   => (= (+ i x64 ) 5000000000) : bool [CmpExpr]
; CHECK:      %m64 = icmp ne i64 %w64
; CHECK-NEXT:   => (/= i -1) : bool [CmpExpr]
; CHECK:      %z128 = zext i32 %i to i128
; CHECK-NEXT:   => i : integer [Variable]
; CHECK:      %w128 = add nsw i128 %x128
; CHECK-NEXT:   => (+ i x128 ) : integer [AssocExpr]
; CHECK:      %c128 = icmp slt i128 %w128
; CHECK-NEXT:   => (< (+ i x128 ) ConstantInt) : bool [CmpExpr]
; CHECK:      %nb = xor i1 %c8
; CHECK-NEXT:   => (xor (< t8_0 -100) true) : bool [BinaryOpExpr]
; CHECK:      %ult = icmp ult i32 %i
; CHECK-NEXT:   => ult_0 : bool [Variable]
; CHECK:      %sle = icmp sle i32 %i
; CHECK-NEXT:   => (<= i n) : bool [CmpExpr]
; CHECK:      %uge = icmp uge i32 %i
; CHECK-NEXT:   => uge_0 : bool [Variable]
; CHECK:      %fp = sitofp i32 %i to double
; CHECK-NEXT:   => i : real [Cast]
; CHECK:      %fi = fptosi double %fp to i32
; CHECK-NEXT:   => fi_0 : integer [Variable]
; CHECK:      %gq = getelementptr i32
; CHECK-NEXT:   => (getElementPtr p i) : [-> integer] [GetElementPtr]
; CHECK:      %pi = ptrtoint i32* %gq to i64
; CHECK-NEXT:   => (getElementPtr p i) : integer [Cast]
; CHECK:      %isnull = icmp eq i32* %gq
; CHECK-NEXT:   => (= (getElementPtr p i) 0) : bool [CmpExpr]
; CHECK:      %gpz = getelementptr i32
; CHECK-NEXT:   => (getElementPtr (getElementPtr p i) UndefValue) : [-> integer] [GetElementPtr]
; CHECK:      %ip = inttoptr i64 %w64 to i32*
; CHECK-NEXT:   => i : [-> integer] [Cast]
; CHECK:      %neg = fneg double %fp
; CHECK-NEXT:   => -i : real [Negate]
; CHECK:      %fr = freeze i32 %i
; CHECK-NEXT:   => i : integer [Variable]
; CHECK:      %ord = fcmp ord double %fp
; CHECK-NEXT:   => ord_0 : bool [Variable]
; CHECK:      %olt = fcmp olt double %fp
; CHECK-NEXT:   => olt_0 : bool [Variable]
; CHECK:      %f32 = sitofp i32 %i to float
; CHECK-NEXT:   => i : real [Cast]
; CHECK:      %cf32 = fcmp olt float %f32
; CHECK-NEXT:   => cf32_0 : bool [Variable]
; CHECK:      %f16 = sitofp i32 %i to half
; CHECK-NEXT:   => i : real [Cast]
; CHECK:      %cf16 = fcmp ogt half %f16
; CHECK-NEXT:   => cf16_0 : bool [Variable]
; CHECK:      %f80 = sitofp i32 %i to x86_fp80
; CHECK-NEXT:   => i : real [Cast]
; CHECK:      %cf80 = fcmp oeq x86_fp80 %f80
; CHECK-NEXT:   => cf80_0 : bool [Variable]
; CHECK:      %cexp = icmp eq i64 %w64
; CHECK-NEXT:   => (= i g) : bool [CmpExpr]
; CHECK:      %cgep = icmp eq i32* %gq
; CHECK-NEXT:   => (= (getElementPtr p i) (getElementPtr arr 0 1)) : bool [CmpExpr]
; CHECK:      %vec = insertelement <2 x i32> undef
; CHECK-NEXT:   => vec_0 : {int -> integer} [Variable]
; CHECK:      %vadd = add <2 x i32> %vec
; CHECK-NEXT:   => vadd_0 : {int -> integer} [Variable]
; CHECK:      %sel = select i1 true
; CHECK-NEXT:   => (if true i 7) : integer [ITE]
; CHECK:      %a = add i32 %i
; CHECK-NEXT:   => (+ i 1 ) : integer [AssocExpr]
; CHECK:      %s = sub i32 %i
; CHECK-NEXT:   => (- i n) : integer [BinaryOpExpr]
; CHECK:      %m = mul i32 %i
; CHECK-NEXT:   => (× i n ) : integer [AssocExpr]
; CHECK:      %q = sdiv i32 %i
; CHECK-NEXT:   => (/ i 2) : integer [BinaryOpExpr]
; CHECK:      %r = urem i32 %i
; CHECK-NEXT:   => (% i 3) : integer [BinaryOpExpr]
; CHECK:      %sh = shl i32 %i
; CHECK-NEXT:   => (<< i 1) : integer [BinaryOpExpr]
; CHECK:      %ag = and i1 %c8
; CHECK-NEXT:   => (and (> t16_0 300) (< t8_0 -100) ) : bool [ACIExpr]
; CHECK:      %call = call i32 @sum(i32 %i
; CHECK-NEXT:   => call_0 : integer [Variable]
; CHECK:      %0 = call i32 @sum(i32 %n
; CHECK-NEXT:   => sum_0 : integer [Variable]
; CHECK:      %v = call i32 (i32
; CHECK-NEXT:   => v_0 : integer [Variable]
; CHECK:      %agg = insertvalue { i32
; CHECK-NEXT:   => agg_0 : {integer integer } [Variable]
; CHECK:      %ex = extractvalue { i32
; CHECK-NEXT:   => ex_0 : integer [Variable]
; CHECK:      %gep = getelementptr i32
; CHECK-NEXT:   => (getElementPtr p i) : [-> integer] [GetElementPtr]
; CHECK:      %next = add nsw i32 %i
; CHECK-NEXT:   => (+ i 1 ) : integer [AssocExpr]

; The start location holds the fresh variables of arguments, globals and
; constants without a term; the calls and the values without a rule are
; local variables of the body's location, named after the instruction (or
; the called function) and the line.
; CHECK:      locations:
; CHECK-NEXT:   line 0 (start)
; CHECK-NEXT:     Vars: n : integer; x64 : integer; x128 : integer; ConstantInt : integer; p : [-> integer]; ConstantNullPointer : [-> integer]; UndefValue : integer; g : [-> integer]; arr : [-> {int -> integer}];
; CHECK-NEXT:     LVars:
; CHECK-NEXT:     dominates: [line 0 / 0] [line 0]
; CHECK-NEXT:   line 0 / 0
; CHECK-NEXT:     Vars: i : integer;
; CHECK-NEXT:     LVars:
; CHECK-NEXT:     dominates: [line 0]
; CHECK-NEXT:   line 0
; CHECK-NEXT:     Vars:
; CHECK-NEXT:     LVars: t8_0 : integer; t16_0 : integer; ult_0 : bool; uge_0 : bool; fi_0 : integer; ord_0 : bool; olt_0 : bool; cf32_0 : bool; cf16_0 : bool; cf80_0 : bool; vec_0 : {int -> integer}; vadd_0 : {int -> integer}; call_0 : integer; sum_0 : integer; v_0 : integer; agg_0 : {integer integer }; ex_0 : integer;

; fcmp ord has no comparison; LLVM 14's opcode of fcmp is 54.
; ERR:      unkown compare operator 54
; ERR-NEXT: unkown instruction2:
; ERR-NEXT:   %vec = insertelement <2 x i32> undef, i32 %i, i32 0
; ERR-NEXT: unkown instruction2:
; ERR-NEXT:   %vadd = add <2 x i32> %vec, <i32 1, i32 2>
; ERR-NOT:  unk

; With functions enabled a call is the application of the function read
; from memory (here of callees that read no memory, so that what the
; function writes cannot change their results); arguments beyond the
; declared parameters are folded in one by one with "AdditionalArgument".
; FUNCS:      %call = call i32 @sum(i32 %i, i32 %n)
; FUNCS-NEXT:   => (*sum i n ) : integer [FunctionApp]
; FUNCS:      %v = call i32 (i32, ...) @vsum(i32 %i, i32 %n, i64 %w64)
; FUNCS-NEXT:   => (AdditionalArgument (AdditionalArgument (*vsum i ) n ) i ) : integer [FunctionApp]
; FUNCS:          LVars: t8_0 : integer; t16_0 : integer; ult_0 : bool; uge_0 : bool; fi_0 : integer; ord_0 : bool; olt_0 : bool; cf32_0 : bool; cf16_0 : bool; cf80_0 : bool; vec_0 : {int -> integer}; vadd_0 : {int -> integer}; agg_0 : {integer integer }; ex_0 : integer;

@g = global i32 0
@arr = global [4 x i32] zeroinitializer
declare void @use(...)
declare i32 @sum(i32, i32) readnone
declare i32 @vsum(i32, ...) readnone

define i32 @table(i32 %n, double %d, i32* %p, i64 %x64, i128 %x128) {
entry:
  br label %header

header:
  %i = phi i32 [ 0, %entry ], [ %next, %latch ]
  %go = icmp slt i32 %i, %n
  br i1 %go, label %body, label %exit

body:
  %t8 = trunc i32 %i to i8
  %c8 = icmp slt i8 %t8, -100
  %t16 = trunc i32 %i to i16
  %c16 = icmp sgt i16 %t16, 300
  %w64 = sext i32 %i to i64
  %y64 = add nsw i64 %x64, %w64
  %c64 = icmp eq i64 %y64, 5000000000
  %m64 = icmp ne i64 %w64, -1
  %z128 = zext i32 %i to i128
  %w128 = add nsw i128 %x128, %z128
  %c128 = icmp slt i128 %w128, 1267650600228229401496703205376
  %nb = xor i1 %c8, true
  %ult = icmp ult i32 %i, %n
  %sle = icmp sle i32 %i, %n
  %uge = icmp uge i32 %i, %n
  %fp = sitofp i32 %i to double
  %fi = fptosi double %fp to i32
  %gq = getelementptr i32, i32* %p, i32 %i
  %pi = ptrtoint i32* %gq to i64
  %isnull = icmp eq i32* %gq, null
  %gu = getelementptr i32, i32* %p, i32 undef
  %gpz = getelementptr i32, i32* %gq, i64 poison
  %ip = inttoptr i64 %w64 to i32*
  %neg = fneg double %fp
  %fr = freeze i32 %i
  %ord = fcmp ord double %fp, %d
  %olt = fcmp olt double %fp, 2.5
  %f32 = sitofp i32 %i to float
  %cf32 = fcmp olt float %f32, 1.5
  %f16 = sitofp i32 %i to half
  %cf16 = fcmp ogt half %f16, 0xH3C00
  %f80 = sitofp i32 %i to x86_fp80
  %cf80 = fcmp oeq x86_fp80 %f80, 0xK3FFF8000000000000000
  %cexp = icmp eq i64 %w64, ptrtoint (i32* @g to i64)
  %cgep = icmp eq i32* %gq, getelementptr ([4 x i32], [4 x i32]* @arr, i64 0, i64 1)
  %vec = insertelement <2 x i32> undef, i32 %i, i32 0
  %vadd = add <2 x i32> %vec, <i32 1, i32 2>
  %sel = select i1 %go, i32 %i, i32 7
  %a = add i32 %i, 1
  %s = sub i32 %i, %n
  %m = mul i32 %i, %n
  %q = sdiv i32 %i, 2
  %r = urem i32 %i, 3
  %sh = shl i32 %i, 1
  %ag = and i1 %c8, %c16
  %call = call i32 @sum(i32 %i, i32 %n)
  %0 = call i32 @sum(i32 %n, i32 %i)
  %v = call i32 (i32, ...) @vsum(i32 %i, i32 %n, i64 %w64)
  %agg = insertvalue { i32, i32 } undef, i32 %i, 0
  %ex = extractvalue { i32, i32 } %agg, 0
  %gep = getelementptr i32, i32* %p, i32 %i
  call void (...) @use(i1 %c8, i1 %c16, i1 %c64, i1 %m64, i1 %c128, i1 %nb, i1 %ult, i1 %sle, i1 %uge, i32 %fi, i64 %pi, i1 %isnull, i32* %gu, i32* %gpz, i32* %ip, double %neg, i32 %fr, i1 %ord, i1 %olt, i1 %cf32, i1 %cf16, i1 %cf80, i1 %cexp, i1 %cgep, <2 x i32> %vadd, i32 %sel, i32 %a, i32 %s, i32 %m, i32 %q, i32 %r, i32 %sh, i1 %ag, i32 %call, i32 %0, i32 %v, i32 %ex, <2 x i32> %vec, i32* %gep)
  br label %latch

latch:
  %next = add nsw i32 %i, 1
  br label %header

exit:
  ret i32 %i
}
