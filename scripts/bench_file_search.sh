#!/usr/bin/env bash
# Benchmark (not a test): Search File(s) over 2,000,000 found files with the
# dialog on screen (offscreen): time to the first rows, to the end, and the
# longest the window went without handling events.
# Usage: scripts/bench_file_search.sh [FOLDERS FILES]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install_deps.sh"
"$top/scripts/build.sh"
QT_QPA_PLATFORM=offscreen exec "$top/build/bench/vornix_file_search_bench" "$@"
