#!/usr/bin/env bash
# Runs mirzel -zCompetitionOutput over the benchmark corpus beside the
# repository, one program at a time, and reports its bounds by degree beside
# the best known ones and the time per program. The answers per program are
# left in BUILD_DIR/bench/answers.tsv.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
corpus=${CORPUS_DIR:-$root/../shared/corpus}
work="$build_dir/bench"
rm -rf "$work"
python3 "$root/bench/corpus_bounds.py" "$build_dir/src/driver/mirzel" \
  "$corpus/complexity-c" "$corpus/complexity-c.results.tsv" "$work" -- \
  clang-14 -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c
