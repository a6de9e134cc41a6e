#!/usr/bin/env python3
"""Scan logs (not a test): the NTFS image of 30,000 files of
scripts/bench_peer.py (made there when missing) scanned with --save-log,
then listed again from the log with --load-log, page cache warm; prints both
times, the ratio and the log's size; then the store benchmark's log of
200,000 folders and 2,000,000 files (build/bench/vornix_store_bench).

    scripts/bench_log.py BUILD_DIR [ROUNDS]"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_peer  # noqa: E402


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    image = bench_peer.ensure_images(bench)["ntfs"]
    cli = os.path.join(build, "vornix-cli")
    with tempfile.TemporaryDirectory() as folder:
        for label, how in (("quick scan", []), ("exhaustive scan", ["--exhaustive"])):
            log = os.path.join(folder, "scan")
            scan = min(bench_peer.timed([cli, "scan", image, "--partition", "1", *how, "--json", "--save-log", log])[0]
                       for _ in range(rounds))
            saved = os.path.join(folder, "SCAN.ST4")
            load = min(bench_peer.timed([cli, "scan", image, "--load-log", saved, "--json"])[0] for _ in range(rounds))
            print(f"30,000 files, {label}: scan and save {scan:.2f} s, load {load:.2f} s ({scan / load:.1f} x "
                  f"faster), log {os.path.getsize(saved) / 1048576:.1f} MB", flush=True)
    out = subprocess.run([os.path.join(bench, "vornix_store_bench")], check=True, capture_output=True, text=True).stdout
    print("".join(line + "\n" for line in out.splitlines() if line.startswith("scan log")), end="")


if __name__ == "__main__":
    main()
