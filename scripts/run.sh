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
  if [ -z "${UVO_DEVSERVER_PASSWORD:-}" ]; then
    # A fresh password for this run, in a private file that goes when the run
    # ends (also on Ctrl+C); the server has read it by then, so the password
    # stays valid for as long as the server runs.
    pwfile=$(mktemp "${TMPDIR:-/tmp}/uvo-devserver-password.XXXXXX")
    server=
    stop() {
      if [ -n "$server" ]; then kill -TERM "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
      rm -f "$pwfile"
    }
    trap stop EXIT
    trap 'exit 130' INT
    trap 'exit 143' TERM
    chmod 600 "$pwfile"
    head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$pwfile"
    echo "Log in as 'demo' with the password $(cat "$pwfile") (valid while this runs)"
    ./uvo-devserver --password-file "$pwfile" "$@" &
    server=$!
    status=0
    wait "$server" || status=$?
    server=
    exit "$status"
  fi
  exec ./uvo-devserver "$@"
fi
echo "The client is not built yet: only the libraries and their tests exist so far."
