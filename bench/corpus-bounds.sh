#!/usr/bin/env bash
# Runs mirzel -zCompetitionOutput over the benchmark corpus beside the
# repository, one program at a time, and reports its bounds by degree beside
# the best known ones and the time per program. The answers per program are
# left in BUILD_DIR/bench/answers.tsv. With BENCH_METHOD=dataflow or
# BENCH_METHOD=update-chain that bound method's figures follow, beside the
# default method's. Then the processor time of every module of the real C
# code beside the repository and of the byte reader fixture, with and
# without -zEnableFunctions (real_code_times.py), and the scaling table: time
# and peak memory of generated functions of K loops in a row, as K grows
# (scaling_table.py).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
corpus=${CORPUS_DIR:-$root/../shared/corpus}
work="$build_dir/bench"
method=()
case "${BENCH_METHOD:-}" in
  "") ;;
  dataflow|update-chain)
    # The method in its usual mode, as tests/tools/bound-methods.txt says.
    arguments=$(python3 "$root/tests/tools/bound_methods.py" "$BENCH_METHOD")
    method=(--method "$BENCH_METHOD" "$build_dir/tests/tools/mirzel-test $arguments") ;;
  *)
    echo "BENCH_METHOD: dataflow or update-chain, not '$BENCH_METHOD'" >&2
    exit 2 ;;
esac
compile=(clang-14 -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c)
rm -rf "$work"
python3 "$root/bench/corpus_bounds.py" "${method[@]}" "$build_dir/src/driver/mirzel" \
  "$corpus/complexity-c" "$corpus/complexity-c.results.tsv" "$work" -- "${compile[@]}"
echo
# Compiled as the real code's README says, with the library's folder on the
# include path.
real_code=${REAL_CODE_DIR:-$root/../shared/real-code}
fixtures=${FIXTURES_DIR:-$root/../shared/fixtures}
python3 "$root/bench/real_code_times.py" "$build_dir/src/driver/mirzel" "$work/real-code" \
  "$real_code/zlib" "$fixtures/speed-round11/byte_reader.c" -- "${compile[@]}" \
  -I "$real_code/zlib" -D_GNU_SOURCE -DHAVE_UNISTD_H -DHAVE_STDARG_H -D_LARGEFILE64_SOURCE=1
echo
python3 "$root/bench/scaling_table.py" "$build_dir/src/driver/mirzel" "$work/scaling" -- "${compile[@]}"
