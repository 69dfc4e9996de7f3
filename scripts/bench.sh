#!/usr/bin/env bash
# Runs every benchmark program of the Release build in turn, under Xvfb with
# software OpenGL as the OpenGL ones need, and prints only the lines that set
# a figure beside its reference ("ratio: ..."), each program's name first.
#   scripts/bench.sh            (after scripts/test.sh or a Release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${ZV_BENCH_DIR:-$root/build/release/benchmarks}
[ -d "$dir" ] || { echo "no benchmarks in $dir: build the Release configuration first" >&2; exit 2; }
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
run_all() {
  for program in "$dir"/*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" 2>/dev/null | grep '^ratio:' || echo "ratio: none printed ($(basename "$program") failed or measured nothing)"
  done
}
if [ -n "${DISPLAY:-}" ]; then
  run_all
else
  # xvfb-run's shell drops exported functions: run this script again under it.
  exec xvfb-run -a -s "-screen 0 1280x1400x24 +extension GLX -noreset" bash "$0" "$@"
fi
