#!/usr/bin/env bash
# Installs what is missing, builds every program (Release) and runs the client
# from its build folder (the data folder sits beside the program), with the
# development server on 127.0.0.1:16548 for the login path; the demo needs no
# server. The server stops when the client ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j "$(nproc)"
cd build/release/bin

# A fresh password for this run, in a private file that goes when the run ends
# (also on Ctrl+C); the server has read it by then, so the password stays
# valid for as long as the server runs.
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

server_args=(--port 16548 --password-file "$pwfile")
if [ -f data/demo-values.txt ]; then server_args+=(--parameters data/demo-values.txt); fi
./uvo-devserver "${server_args[@]}" &
server=$!
echo "Development server: address 127.0.0.1:16548, user demo, password $(cat "$pwfile")"
echo "(the welcome screen's DEMO needs no server)"
status=0
./zvclient "$@" || status=$?
exit "$status"
