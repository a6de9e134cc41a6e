#!/usr/bin/env bash
# Benchmark (not a test): Raw Recovery beside PhotoRec on a 1 GiB image of
# planted files, and against cat where nothing is planted; see
# scripts/bench_carve.py. Usage: scripts/bench_carve.sh [ROUNDS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/install_deps.sh"
for tool in photorec:testdisk python3:python3; do
    command -v "${tool%%:*}" > /dev/null || apt-get install -y -qq --no-install-recommends "${tool##*:}"
done
"$top/scripts/build.sh"
exec python3 "$top/scripts/bench_carve.py" "$top/build" "$@"
