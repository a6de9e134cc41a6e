#!/usr/bin/env bash
# Benchmark (not a test): the lost-file-system searches and the exhaustive
# scans of 2 GiB FAT32 and NTFS images against cat; see scripts/bench_search.py.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
"$top/scripts/install_deps.sh"
install_peer_tools
"$top/scripts/build.sh"
exec python3 "$top/scripts/bench_search.py" "$top/build" "$@"
