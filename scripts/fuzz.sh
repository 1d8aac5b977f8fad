#!/usr/bin/env bash
# fuzz.sh [--ci] [--seconds N] [target...]
# Builds the fuzz targets with clang in build/fuzz and runs them (all, or the ones named).
#   default: each target fuzzes for N seconds (default 60) from its seeds, its found inputs and
#            the corpus earlier runs grew in build/fuzz/corpus/<target>; an input that fails is
#            copied into the target's found/<target>/ folder in the source tree, to be kept as a
#            regression case once it is fixed.
#   --ci:    each target runs every seed and found input, then a fixed number of mutations from a
#            fixed seed: seconds per target, the same every time. Nothing is written to the tree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build/fuzz"
ci=0
seconds=60
targets=()
while [ $# -gt 0 ]; do
  case "$1" in
    --ci) ci=1 ;;
    --seconds) seconds="$2"; shift ;;
    -h|--help) sed -n '2,10p' "${BASH_SOURCE[0]}"; exit 0 ;;
    *) targets+=("$1") ;;
  esac
  shift
done

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVESKARA_FUZZ=ON -DVESKARA_SANITIZE=OFF -DVESKARA_BUILD_TESTS=OFF -DVESKARA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target fuzz_targets --parallel "$(nproc)"

manifests="$build/fuzz-manifests"
if [ ${#targets[@]} -eq 0 ]; then
  for manifest in "$manifests"/*.txt; do targets+=("$(basename "$manifest" .txt)"); done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=()
for target in "${targets[@]}"; do
  manifest="$manifests/$target.txt"
  [ -f "$manifest" ] || { echo "fuzz: no target named $target" >&2; exit 2; }
  program="$(sed -n 's/^program=//p' "$manifest")"
  found="$(sed -n 's/^found=//p' "$manifest")"
  dictionary="$(sed -n 's/^dictionary=//p' "$manifest")"
  # libFuzzer takes folders: the seeds (files or folders) are gathered into one.
  seeds="$work/$target/seeds"
  mkdir -p "$seeds"
  n=0
  while IFS= read -r seed; do
    if [ -d "$seed" ]; then
      while IFS= read -r -d '' file; do n=$((n + 1)); cp "$file" "$seeds/$n-$(basename "$file")"; done \
        < <(find "$seed" -type f -print0 | sort -z)
    else
      n=$((n + 1)); cp "$seed" "$seeds/$n-$(basename "$seed")"
    fi
  done < <(sed -n 's/^seed=//p' "$manifest")
  corpora=("$seeds")
  [ -d "$found" ] && corpora+=("$found")
  options=(-timeout=20 -rss_limit_mb=2048 "-artifact_prefix=$work/$target/")
  [ -n "$dictionary" ] && options+=("-dict=$dictionary")
  if [ "$ci" = 1 ]; then
    # New inputs go to a scratch folder first; the kept corpora are only read.
    mkdir -p "$work/$target/new"
    options+=(-seed=1 -runs=2000 -print_final_stats=0)
    corpora=("$work/$target/new" "${corpora[@]}")
  else
    mkdir -p "$build/corpus/$target"
    options+=("-max_total_time=$seconds")
    corpora=("$build/corpus/$target" "${corpora[@]}")
  fi
  echo "fuzz: $target"
  if ! "$program" "${options[@]}" "${corpora[@]}" >"$work/$target/log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$work/$target/log" >&2
    for artifact in "$work/$target"/crash-* "$work/$target"/leak-* "$work/$target"/timeout-* "$work/$target"/oom-*; do
      [ -f "$artifact" ] || continue
      if [ "$ci" = 1 ]; then
        echo "fuzz: $target failed on $(basename "$artifact"):" >&2
        head -c 1200 "$artifact" | od -c >&2
      else
        mkdir -p "$found"
        cp "$artifact" "$found/"
        echo "fuzz: $target failed; the input is kept as $found/$(basename "$artifact")" >&2
      fi
    done
  else
    grep -E "^(#[0-9]+\s+DONE|Done [0-9]+ runs)" "$work/$target/log" | tail -n 1 || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: ${#targets[@]} targets found nothing"
