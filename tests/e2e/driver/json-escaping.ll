; JSON records escape their texts, so a name cannot break a record; a result
; file that cannot be opened gets a warning, and the run goes on.
;
; RUN: rm -rf %t && mkdir %t && cd %t
; RUN: cp %s 'odd"name.ll'
; RUN: %mirzel -zSaveFunctionResultsInJSONTo=r.json 'odd"name.ll' > /dev/null
; RUN: FileCheck %s --check-prefix=JSON --match-full-lines --strict-whitespace < r.json
; RUN: python3 -c "import json; r = [json.loads(l) for l in open('r.json') if l.strip()]; print(r[0]['function'], r[0]['sourcefile'])" | FileCheck %s --check-prefix=DECODED --match-full-lines --strict-whitespace
; JSON:{{^$}}
; JSON-NEXT:{"sourcefile": "odd\"name.ll", "function": "we\"ird\\name\n", "noloops": true}
; DECODED:we"ird\name
; DECODED-NEXT: odd"name.ll
;
; RUN: %mirzel -zSaveFunctionResultsInJSONTo=no-such-dir/r.json 'odd"name.ll' > warned.out 2> warned.err
; RUN: FileCheck %s --check-prefix=WARNING < warned.err
; RUN: count 4 < warned.out
; WARNING: warning: cannot write the result file 'no-such-dir/r.json': {{.+}}; a record is lost

define i32 @"we\22ird\5Cname\0A"(i32 %a) {
entry:
  %r = add i32 %a, 1
  ret i32 %r
}
