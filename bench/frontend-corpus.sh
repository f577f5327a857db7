#!/usr/bin/env bash
# Times mirzel (preparation and front end, one program at a time) over the
# benchmark corpus and reports the total and the slowest programs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
corpus=${CORPUS_DIR:-$root/../shared/corpus/complexity-c}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$root/tests/e2e/Inputs/run_corpus.py" --slowest 10 "$build_dir/src/driver/mirzel" "$corpus" "$work" -- \
  clang-14 -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c
