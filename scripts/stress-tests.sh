#!/usr/bin/env bash
# Runs a build directory's ctest suite several rounds in a row while a CPU load
# occupies every core, to find the tests that only fail on a busy machine.
#   scripts/stress-tests.sh [options] BUILD_DIR [-- CTEST_ARGS...]
#   --rounds N    rounds to run (default 5)
#   --pinned      tests and load share cores 0 and 1 only (a two-core machine)
#   --cores LIST  tests and load share the cores LIST (taskset's form, e.g.
#                 2-7), so that two runs can share a machine without meeting
#   --minutes M   stop starting rounds after M minutes (default 120); a round
#                 that is still running then is cut off and counted as failed
#   --no-load     no CPU load (to compare)
# Prints the failed tests of each round and, at the end, a table of every test
# that failed at least once: rounds run, rounds failed. Exit code 1 when any
# test failed. The load is stopped when the script ends or is interrupted.
set -euo pipefail

rounds=5 cpus= minutes=120 load=1
while [ $# -gt 0 ]; do
  case $1 in
    --rounds) rounds=$2; shift 2 ;;
    --pinned) cpus=0,1; shift ;;
    --cores) cpus=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --no-load) load=0; shift ;;
    -h|--help) sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    --) shift; break ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) dir=$1; shift
       [ "${1:-}" = "--" ] && shift
       break ;;
  esac
done
[ -n "${dir:-}" ] || { echo "usage: $0 [--rounds N] [--pinned | --cores LIST] [--minutes M] [--no-load] BUILD_DIR [-- CTEST_ARGS...]" >&2; exit 2; }
[ -f "$dir/CTestTestfile.cmake" ] || { echo "$dir is not a configured build directory" >&2; exit 2; }
extra=("$@")

if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  cores=$("${pin[@]}" nproc)
else
  cores=$(nproc) pin=()
fi
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2
[[ $dir == *tsan* ]] && export TSAN_OPTIONS="halt_on_error=1"

load_pids=()
stop_load() {
  [ ${#load_pids[@]} -eq 0 ] && return
  kill "${load_pids[@]}" 2>/dev/null || true
  wait "${load_pids[@]}" 2>/dev/null || true
  load_pids=()
}
trap stop_load EXIT
trap 'stop_load; exit 130' INT TERM

if [ "$load" = 1 ]; then
  for _ in $(seq "$cores"); do
    "${pin[@]}" bash -c 'while :; do :; done' &
    load_pids+=($!)
  done
fi

# Every test the suite would run, so that the table counts rounds for each.
mapfile -t all_tests < <(ctest --test-dir "$dir" -N "${extra[@]}" | sed -n 's/^ *Test *#[0-9]*: //p')
declare -A failed_count=()
deadline=$(( $(date +%s) + minutes * 60 ))
done_rounds=0
log=$(mktemp)
trap 'stop_load; rm -f "$log"' EXIT

for round in $(seq "$rounds"); do
  left=$(( deadline - $(date +%s) ))
  [ "$left" -le 0 ] && { echo "time is up after $done_rounds rounds"; break; }
  rm -f "$dir/Testing/Temporary/LastTestsFailed.log"
  start=$(date +%s)
  status=0
  timeout --signal=TERM --kill-after=30 "$left" "${pin[@]}" \
    xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j $((cores * 2)) "${extra[@]}" >"$log" 2>&1 || status=$?
  done_rounds=$round
  failed=()
  if [ -f "$dir/Testing/Temporary/LastTestsFailed.log" ]; then
    mapfile -t failed < <(cut -d: -f2- "$dir/Testing/Temporary/LastTestsFailed.log")
  fi
  if [ "$status" -ne 0 ] && [ ${#failed[@]} -eq 0 ]; then
    failed=("(round cut off or ctest failed: exit $status)")
  fi
  for t in "${failed[@]}"; do failed_count[$t]=$(( ${failed_count[$t]:-0} + 1 )); done
  printf 'round %d: %ds, %s\n' "$round" $(( $(date +%s) - start )) \
    "$([ ${#failed[@]} -eq 0 ] && echo "no failure" || echo "failed: ${failed[*]}")"
  if [ ${#failed[@]} -gt 0 ]; then
    mkdir -p "$dir/stress-logs"
    cp "$log" "$dir/stress-logs/round-$round.log"
  fi
done
stop_load

echo
printf '%-50s %6s %7s\n' test rounds failed
for t in "${!failed_count[@]}"; do
  printf '%-50s %6d %7d\n' "$t" "$done_rounds" "${failed_count[$t]}"
done | sort
printf '%-50s %6d %7d\n' "every other test ($(( ${#all_tests[@]} - ${#failed_count[@]} )))" "$done_rounds" 0
[ ${#failed_count[@]} -eq 0 ]
