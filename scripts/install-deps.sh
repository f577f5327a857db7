#!/usr/bin/env bash
# Installs the packages that building and testing Mirzel need, skipping those already present.
set -euo pipefail

# libclang-rt-14-dev: the sanitizers' runtime of the sanitizer build, which
# clang-14 compiles; clang's packages only recommend it.
PACKAGES=(
  llvm-14-dev llvm-14-tools clang-14 libclang-rt-14-dev libz3-dev
  cmake ninja-build g++ make pkg-config ccache lld
  libgtest-dev python3
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "deps: all packages present"
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
