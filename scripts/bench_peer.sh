#!/usr/bin/env bash
# Benchmark (not a test): Vornix beside The Sleuth Kit on FAT32 and NTFS
# images of 30,000 files (listing and recovering everything) and the NTFS
# listing at 10,000 and 100,000 files; see scripts/bench_peer.py. Installs
# what it needs, builds, makes the images once (FUSE for ntfs-3g), prints the
# ratios, the peak memory and whether the recovered files are identical.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/bench_common.sh"
"$top/scripts/install_deps.sh"
install_peer_tools
"$top/scripts/build.sh"
exec python3 "$top/scripts/bench_peer.py" "$top/build" "$@"
