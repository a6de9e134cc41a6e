#!/usr/bin/env python3
"""The lost-file-system search and the FAT exhaustive scan against cat (not a
test): each reads the 2 GiB FAT32 image of scripts/bench_peer.py (made there
when missing) from the page cache; prints each one's throughput beside cat's
(target: at least half of it). The best of ROUNDS counts.

    scripts/bench_search.py BUILD_DIR [ROUNDS]"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_peer  # noqa: E402


def best(command, rounds):
    return min(bench_peer.timed(command)[0] for _ in range(rounds))


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    img = bench_peer.ensure_images(bench)["fat32"]
    cli = os.path.join(build, "vornix-cli")
    sectors = os.path.getsize(img) // 512
    mib = os.path.getsize(img) / bench_peer.MiB
    cat = best(["cat", img], rounds)
    print(f"cat                        {cat:6.2f} s  {mib / cat:7.0f} MiB/s")
    for label, command in (
            ("search-fs (FAT32)", [cli, "search-fs", img, "--range", "0", str(sectors), "--fs", "FAT32"]),
            ("scan --exhaustive", [cli, "scan", img, "--partition", "1", "--exhaustive", "--json"])):
        seconds = best(command, rounds)
        print(f"{label:<26} {seconds:6.2f} s  {mib / seconds:7.0f} MiB/s  {cat / seconds:4.2f} of cat's (target >= 0.5)",
              flush=True)


if __name__ == "__main__":
    main()
