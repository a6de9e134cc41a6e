#!/usr/bin/env python3
"""Disk Imaging beside dd (not a test): vornix-cli image of a 2 GiB image
(the NTFS image of scripts/bench_peer.py, made there when missing), page
cache warm, into an image file on tmpfs, against dd bs=1M of the same source
to the same place. Prints both throughputs and the ratio (target: at least
0.9 of dd's); the best of ROUNDS counts.

    scripts/bench_image.py BUILD_DIR [ROUNDS]"""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_peer  # noqa: E402


def timed(command):
    return bench_peer.timed(command)[0]


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    source = bench_peer.ensure_images(bench)["ntfs"]
    mib = os.path.getsize(source) / bench_peer.MiB
    out = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        subprocess.run(["cat", source], check=True, stdout=subprocess.DEVNULL)
        image, copy = os.path.join(out, "Image.img"), os.path.join(out, "dd.img")
        vornix = dd = float("inf")
        for _ in range(rounds):
            vornix = min(vornix, timed([os.path.join(build, "vornix-cli"), "image", source, "--dest", image]))
            os.remove(os.path.join(out, "Image0.img"))
            dd = min(dd, timed(["dd", f"if={source}", f"of={copy}", "bs=1M"]))
            os.remove(copy)
        print(f"vornix-cli image  {vornix:6.2f} s  {mib / vornix:7.0f} MiB/s")
        print(f"dd bs=1M          {dd:6.2f} s  {mib / dd:7.0f} MiB/s")
        print(f"{dd / vornix:.2f} of dd's throughput (target >= 0.9)")
    finally:
        shutil.rmtree(out, ignore_errors=True)


if __name__ == "__main__":
    main()
