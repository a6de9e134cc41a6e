#!/usr/bin/env bash
# Benchmark (not a test): saving and loading scan logs; see scripts/bench_log.py.
# Usage: scripts/bench_log.sh [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
"$top/scripts/install_deps.sh"
install_peer_tools
"$top/scripts/build.sh"
exec python3 "$top/scripts/bench_log.py" "$top/build" "$@"
