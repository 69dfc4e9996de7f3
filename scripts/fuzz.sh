#!/usr/bin/env bash
# Runs every libFuzzer binary of a fuzz build for a bounded time, two at a time,
# each on a scratch copy of its corpus so the checked-in corpus stays as it is.
#   scripts/fuzz.sh BUILD_DIR SECONDS
set -euo pipefail
dir=$1; seconds=$2
shopt -s nullglob
fuzzers=("$dir"/fuzzers/*.corpus)
[ ${#fuzzers[@]} -eq 0 ] && { echo "no fuzz targets"; exit 0; }
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run_one() {
  local corpus_file=$1 seconds=$2 work=$3
  local name; name=$(basename "$corpus_file" .corpus)
  local bin; bin=$(dirname "$corpus_file")/$name
  local scratch="$work/$name"
  mkdir -p "$scratch"
  cp -r "$(head -n1 "$corpus_file")"/. "$scratch"/ 2>/dev/null || true
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -artifact_prefix="$work/$name-" \
       "$scratch" >"$work/$name.log" 2>&1; then
    echo "fuzz $name: clean for ${seconds}s"
  else
    echo "fuzz $name: FAILED"; tail -n 60 "$work/$name.log"; return 1
  fi
}
export -f run_one
printf '%s\n' "${fuzzers[@]}" | xargs -P 2 -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$work"
