#!/usr/bin/env bash
# Benchmark (not a test): Disk Imaging beside dd bs=1M on a 2 GiB image;
# see scripts/bench_image.py. Usage: scripts/bench_image.sh [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
"$top/scripts/install_deps.sh"
install_peer_tools
"$top/scripts/build.sh"
exec python3 "$top/scripts/bench_image.py" "$top/build" "$@"
