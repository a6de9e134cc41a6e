#!/usr/bin/env python3
"""The lost-file-system searches and the exhaustive scans against cat (not a
test): each reads a 2 GiB image of scripts/bench_peer.py (FAT32 and NTFS,
30,000 files; made there when missing) from the page cache; prints each
one's throughput beside cat's (target: at least half of it). The best of
ROUNDS counts.

Then the NTFS image with its $MFT record (and the mirror's copy) zeroed:
the exhaustive scan must list every file the quick scan listed before the
damage, with its name and size; prints how many, and those it did not.

    scripts/bench_search.py BUILD_DIR [ROUNDS]"""
import json
import os
import shutil
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_peer  # noqa: E402


def best(command, rounds):
    return min(bench_peer.timed(command)[0] for _ in range(rounds))


def against_cat(cli, img, fs, rounds):
    sectors = os.path.getsize(img) // 512
    mib = os.path.getsize(img) / bench_peer.MiB
    cat = best(["cat", img], rounds)
    print(f"{fs}: cat{'':<19} {cat:6.2f} s  {mib / cat:7.0f} MiB/s")
    for label, command in (
            (f"search-fs ({fs})", [cli, "search-fs", img, "--range", "0", str(sectors), "--fs", fs]),
            ("scan --exhaustive", [cli, "scan", img, "--partition", "1", "--exhaustive", "--json"])):
        seconds = best(command, rounds)
        print(f"{label:<26} {seconds:6.2f} s  {mib / seconds:7.0f} MiB/s  {cat / seconds:4.2f} of cat's (target >= 0.5)",
              flush=True)


def files_listed(cli, img):
    """(path, size) of every file a scan of the volume lists, deleted ones included."""
    out = subprocess.run([cli, "scan", img, "--partition", "1", "--json"], check=True, capture_output=True,
                         stdin=subprocess.DEVNULL).stdout
    rows = (json.loads(line) for line in out.splitlines())
    return {(r["path"], r["size"]) for r in rows if r.get("kind") == "file"}


def without_mft_record(cli, img, work):
    """The quick listing of the intact volume against the listing of a copy
    whose $MFT record and its mirror are zeroed (the quick scan then hands
    over to the exhaustive scan)."""
    before = files_listed(cli, img)
    damaged = os.path.join(work, "ntfs-without-mft-record.img")
    shutil.copyfile(img, damaged)
    with open(damaged, "r+b") as disk:
        boot = disk.read(512)
        spc = boot[0x0D]
        for field in (0x30, 0x38):
            disk.seek(struct.unpack_from("<Q", boot, field)[0] * spc * 512)
            disk.write(bytes(1024))
    after = files_listed(cli, damaged)
    os.remove(damaged)
    missing = sorted(before - after)
    print(f"NTFS without its $MFT record: {len(before) - len(missing)} of the {len(before)} files listed before "
          f"the damage are listed with their names and sizes; not listed: {missing if missing else 'none'}")


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    images = bench_peer.ensure_images(bench)
    cli = os.path.join(build, "vornix-cli")
    against_cat(cli, images["fat32"], "FAT32", rounds)
    against_cat(cli, images["ntfs"], "NTFS", rounds)
    without_mft_record(cli, images["ntfs"], bench)


if __name__ == "__main__":
    main()
