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
    # A fresh password for this run, kept in a private file rather than printed.
    pwfile=$(mktemp "${TMPDIR:-/tmp}/uvo-devserver-password.XXXXXX")
    chmod 600 "$pwfile"
    head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n' >"$pwfile"
    echo "Log in as 'demo' on 127.0.0.1:16548; the password is in $pwfile"
    exec ./uvo-devserver --password-file "$pwfile" "$@"
  fi
  exec ./uvo-devserver "$@"
fi
echo "The client is not built yet: only the libraries and their tests exist so far."
