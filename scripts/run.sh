#!/usr/bin/env bash
# Installs what is missing, builds the Release configuration and starts the client
# from its build folder (the data folder sits beside the program).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cd build/release/bin
if [ -x ./zvclient ]; then
  exec ./zvclient "$@"
fi
if [ -x ./uvo-devserver ]; then
  echo "The client is not built yet; starting the development server instead."
  exec ./uvo-devserver "$@"
fi
echo "The client is not built yet: only the libraries and their tests exist so far."
