#!/usr/bin/env bash
# build.sh <release|test>: configures and builds one of the project's two build trees.
#   release: optimised, the programs players run        -> build/release
#   test:    debug with AddressSanitizer and UBSan       -> build/test
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
kind="${1:-release}"
case "$kind" in
  release) flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVESKARA_SANITIZE=OFF) ;;
  test)    flags=(-DCMAKE_BUILD_TYPE=Debug -DVESKARA_SANITIZE=ON) ;;
  *) echo "build.sh: unknown build '$kind' (release or test)" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$kind" -G Ninja "${flags[@]}"
cmake --build "$root/build/$kind" --parallel "$(nproc)"
