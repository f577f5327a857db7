#!/usr/bin/env bash
# Compiles every example program with clang-14 and analyses it with mirzel.
set -euo pipefail
build_dir=${1:-build}
mirzel="$build_dir/src/driver/mirzel"
out_dir="$build_dir/examples"

if [ ! -x "$mirzel" ] || ! "$mirzel" --version >/dev/null 2>&1; then
  echo "error: $mirzel is missing or does not run; the build is broken." >&2
  exit 1
fi
mkdir -p "$out_dir"

for src in examples/*.c; do
  bc="$out_dir/$(basename "${src%.c}").bc"
  clang-14 -O0 -g -fno-discard-value-names -Xclang -disable-O0-optnone -emit-llvm -c "$src" -o "$bc"
  echo "=== $src"
  "$mirzel" -zPrintFunctionBound -zPrintComplexity "$bc"
done
