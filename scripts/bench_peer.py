#!/usr/bin/env python3
"""Vornix beside The Sleuth Kit (not a test): listing (vornix-cli scan --json
against fls -r -p) and recovering everything (vornix-cli recover --deleted
include against tsk_recover -e) on FAT32 and NTFS images of 30,000 files
(3,000 of them deleted, about 1.8 GB of data), and the NTFS listing at 10,000
and 100,000 files. Prints each ratio (Vornix time / peer time; each pair runs
in the same round, the order alternating, and the best of the rounds counts),
the peak memory of each program, and whether every file both programs
recovered is byte-identical.

    scripts/bench_peer.py BUILD_DIR [ROUNDS] [--million]

With --million, also the peak memory of listing 1,000,000 files (an NTFS
image made once; it takes some minutes).

Images are made once (mkfs.fat + mtools, mkntfs + ntfs-3g) and kept in
BUILD_DIR/bench; the output goes to a temporary folder (tmpfs when /dev/shm
is there)."""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile
import time

MiB = 1024 * 1024


def make_tree(root, subfolders_per_folder, files_per_subfolder, folders, size_of):
    """folders x subfolders x files; file c of a subfolder holds size_of(c) random bytes."""
    deleted = []
    for a in range(1, folders + 1):
        for b in range(1, subfolders_per_folder + 1):
            rel = f"Folder {a}/Subfolder {b}"
            os.makedirs(os.path.join(root, rel))
            for c in range(1, files_per_subfolder + 1):
                name = f"{rel}/Document number {c}.txt"
                with open(os.path.join(root, name), "wb") as out:
                    out.write(os.urandom(size_of(c)))
                if c > files_per_subfolder * 9 // 10:  # the last tenth of each folder is deleted
                    deleted.append(name)
    return deleted


def run(*command, **kw):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, **kw)


def make_fat(path, tree, deleted, megabytes):
    run("mkfs.fat", "-C", "-F", "32", "-s", "8", path + ".tmp", str(megabytes * 1024))
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
    top = sorted(os.listdir(tree))
    run("mcopy", "-s", "-i", path + ".tmp", *top, "::/", cwd=tree, env=env)
    for start in range(0, len(deleted), 200):
        run("mdel", "-i", path + ".tmp", *["::/" + name for name in deleted[start:start + 200]], env=env)
    os.rename(path + ".tmp", path)


def make_ntfs(path, tree, deleted, megabytes):
    with open(path + ".tmp", "wb") as out:
        out.truncate(megabytes * MiB)
    run("mkntfs", "-F", "-Q", "-q", path + ".tmp", stderr=subprocess.DEVNULL)
    mount = tempfile.mkdtemp()
    run("ntfs-3g", path + ".tmp", mount)
    try:
        for entry in os.listdir(tree):
            shutil.copytree(os.path.join(tree, entry), os.path.join(mount, entry))
        for name in deleted:
            os.remove(os.path.join(mount, name))
    finally:
        run("umount", mount)
        os.rmdir(mount)
    os.rename(path + ".tmp", path)


def ensure_ntfs_listing(bench, files):
    path = os.path.join(bench, f"list-ntfs-{files}.img")
    if not os.path.exists(path):
        print(f"making the {files}-file NTFS image ...", flush=True)
        tree = tempfile.mkdtemp(dir=bench)
        deleted = make_tree(tree, 10, 100, files // 1000, lambda c: 100 + c)
        make_ntfs(path, tree, deleted, max(1024, files * 4096 // MiB))
        shutil.rmtree(tree)
    return path


def ensure_images(bench):
    images = {}
    big = {"fat32": os.path.join(bench, "peer-fat32.img"), "ntfs": os.path.join(bench, "peer-ntfs.img")}
    if not all(os.path.exists(p) for p in big.values()):
        print("making the 30,000-file images (about 1.8 GB of data each) ...", flush=True)
        tree = tempfile.mkdtemp(dir=bench)
        deleted = make_tree(tree, 10, 100, 30, lambda c: 20000 + c * 800)
        if not os.path.exists(big["fat32"]):
            make_fat(big["fat32"], tree, deleted, 2048)
        if not os.path.exists(big["ntfs"]):
            make_ntfs(big["ntfs"], tree, deleted, 2048)
        shutil.rmtree(tree)
    images.update(big)
    for files in (10000, 100000):
        images[f"ntfs-{files}"] = ensure_ntfs_listing(bench, files)
    return images


def timed(command):
    """Runs a command; its wall time in seconds and its peak memory in MB. GNU
    time measures the memory: a child of this interpreter would count the
    interpreter's own pages."""
    with tempfile.NamedTemporaryFile("r") as report:
        start = time.perf_counter()
        status = subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *command],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
        if status != 0:
            sys.exit(f"failed: {' '.join(command)}")
        return seconds, int(report.read().split()[-1]) / 1024


def compare(ours, peers):
    """Files of the same relative path in both trees: identical and differing counts."""
    def digests(root):
        found = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    found[os.path.relpath(path, root)] = hashlib.sha1(f.read()).hexdigest()
        return found
    a, b = digests(ours), digests(peers)
    common = a.keys() & b.keys()
    same = sum(1 for p in common if a[p] == b[p])
    return same, len(common) - same, len(a) - len(common), len(b) - len(common)


def pair(label, ours, peer, rounds, work, target):
    """ours(folder) and peer(folder) run with an empty output folder each time."""
    best = {"vornix": None, "peer": None}
    for r in range(rounds):
        order = [("vornix", ours), ("peer", peer)]
        if r % 2:
            order.reverse()
        for who, command in order:
            shutil.rmtree(work, ignore_errors=True)
            os.makedirs(work)
            result = command(work)
            if best[who] is None or result[0] < best[who][0]:
                best[who] = result
    ratio = best["vornix"][0] / best["peer"][0]
    print(f"{label:<34} vornix {best['vornix'][0]:6.2f} s {best['vornix'][1]:7.1f} MB   "
          f"peer {best['peer'][0]:6.2f} s {best['peer'][1]:7.1f} MB   ratio {ratio:4.2f} (target {target})",
          flush=True)


def main():
    build = os.path.abspath(sys.argv[1])
    args = [a for a in sys.argv[2:] if a != "--million"]
    rounds = int(args[0]) if args else 3
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    cli = os.path.join(build, "vornix-cli")
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    images = ensure_images(bench)
    scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        for name, path in images.items():
            with open(path, "rb") as f:  # both programs read from the page cache
                while f.read(16 * MiB):
                    pass
        for name in ("fat32", "ntfs", "ntfs-10000", "ntfs-100000"):
            img = images[name]
            target = "<= 0.25" if name == "fat32" else "<= 0.5"
            pair(f"listing {name}", lambda _: timed([cli, "scan", img, "--partition", "1", "--json"]),
                 lambda _: timed(["fls", "-r", "-p", img]), rounds, os.path.join(scratch, "work"), target)
        for name in ("fat32", "ntfs"):
            img = images[name]
            ours, peers = os.path.join(scratch, "vornix"), os.path.join(scratch, "peer")
            pair(f"recover everything {name}",
                 lambda dest: timed([cli, "recover", img, "--partition", "1", "--deleted", "include", "--dest", dest]),
                 lambda dest: timed(["tsk_recover", "-e", img, dest]), rounds,
                 os.path.join(scratch, "work"), "<= 0.6")
            shutil.rmtree(os.path.join(scratch, "work"))
            # One more run of each, kept for the comparison.
            os.makedirs(peers)
            timed([cli, "recover", img, "--partition", "1", "--deleted", "include", "--dest", ours])
            timed(["tsk_recover", "-e", img, peers])
            same, differ, only_ours, only_peer = compare(ours, peers)
            print(f"  {name}: {same} files byte-identical, {differ} differ, {only_ours} only from vornix, "
                  f"{only_peer} only from the peer", flush=True)
            shutil.rmtree(ours)
            shutil.rmtree(peers)
        if "--million" in sys.argv:
            img = ensure_ntfs_listing(bench, 1000000)
            seconds, megabytes = timed([cli, "scan", img, "--partition", "1", "--json"])
            print(f"listing 1,000,000 files: {seconds:.2f} s, peak memory {megabytes:.1f} MB "
                  f"({megabytes * MiB / 1e6:.0f} bytes a file; target <= 300)", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
