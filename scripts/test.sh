#!/usr/bin/env bash
# Installs what is missing, builds Release and Debug+ASan+UBSan, runs every test
# on both (GL tests under Xvfb with Mesa's software renderer), then the fuzzers
# for a bounded time and the ThreadSanitizer run of the threaded layers.
#   FUZZ_SECONDS  seconds per fuzz target (default 60; 0 skips fuzzing)
#   ZV_TSAN_RUN   0 skips the ThreadSanitizer run
#   JOBS          parallel build and test jobs (default: cores)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh

jobs=${JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
export LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2

configure_and_build() {  # dir, cmake args...
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

run_ctest() {  # dir, ctest args...
  local dir=$1; shift
  # -noreset: Xvfb otherwise resets when its last client leaves, and a test that
  # connects during the reset finds no display.
  xvfb-run -a -s "-screen 0 1280x1024x24 +extension GLX -noreset" \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" "$@"
}

configure_and_build build/release -DCMAKE_BUILD_TYPE=Release
configure_and_build build/asan -DCMAKE_BUILD_TYPE=Debug -DZV_SANITIZE=ON -DZV_BENCH=OFF
run_ctest build/release
run_ctest build/asan

if [ "${ZV_TSAN_RUN:-1}" != 0 ]; then
  configure_and_build build/tsan -DCMAKE_BUILD_TYPE=Debug -DZV_TSAN=ON -DZV_BENCH=OFF
  # The run covers the threaded layers' tests and the application's flows
  # (those under Xvfb like the others).
  if ctest --test-dir build/tsan -N -L tsan | grep -q 'Total Tests: [1-9]'; then
    TSAN_OPTIONS="halt_on_error=1" run_ctest build/tsan -L tsan
  fi
fi

if [ "$fuzz_seconds" != 0 ] && command -v clang++ >/dev/null; then
  CC=clang CXX=clang++ configure_and_build build/fuzz -DCMAKE_BUILD_TYPE=Debug \
    -DZV_FUZZ=ON -DZV_SANITIZE=ON -DZV_BENCH=OFF
  bash scripts/fuzz.sh build/fuzz "$fuzz_seconds"
fi
echo "all tests passed"
