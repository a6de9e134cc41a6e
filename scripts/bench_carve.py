#!/usr/bin/env python3
"""Raw Recovery beside PhotoRec (not a test). A 1 GiB image holds 2,000
files of the nine types both programs know (JPEG, PNG, BMP, PDF, ZIP, HTML,
RTF, XML, TIF: the planted files of tests/fixtures/raw.img) at sector
starts, between stretches of random bytes and of zeros. Both carve it with
those types, page cache warm, output on tmpfs when /dev/shm is there; the
best of ROUNDS counts. Prints the times, the ratio (target: Vornix at least
twice as fast) and the recall of each: how many planted files it wrote
whole (the original a prefix of its copy). Then vornix-cli carve of a 1 GiB
image of zeros and one of random bytes, where nothing is planted, against
cat (target: at most twice cat's time).

    scripts/bench_carve.py BUILD_DIR [ROUNDS]"""
import gzip
import hashlib
import json
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time

TYPES = ["JPEG", "PNG", "BMP", "PDF", "ZIP", "HTML", "RTF", "XML", "TIF"]
PHOTOREC = ["jpg", "png", "bmp", "pdf", "zip", "txt", "tif"]  # txt: PhotoRec's text files, HTML and XML among them
GiB = 1 << 30
FILES = 2000


def planted_files(top):
    """The fixture's files of the nine types: (type, bytes)."""
    disk = gzip.open(os.path.join(top, "tests/fixtures/raw.img.gz")).read()
    files = []
    for line in open(os.path.join(top, "tests/fixtures/raw.img.txt")):
        sector, folder, size, _ = line.split()
        if folder in TYPES:
            files.append((folder, disk[int(sector) * 512:int(sector) * 512 + int(size)]))
    return files


def make_images(top, bench):
    mixed, zeros, noise = (os.path.join(bench, name) for name in ("carve-mixed.img", "carve-zeros.img", "carve-random.img"))
    if not os.path.exists(mixed):
        rng = random.Random(1)
        files = planted_files(top)
        stretch = (GiB - FILES * 12 * 1024) // FILES // 512 * 512
        plan = []
        with open(mixed + ".tmp", "wb") as out:
            for n in range(FILES):
                kind, data = files[n % len(files)]
                plan.append((out.tell() // 512, kind, len(data), hashlib.md5(data).hexdigest()))
                out.write(data + bytes(-len(data) % 512))
                gap = rng.randrange(stretch // 2, stretch * 3 // 2) // 512 * 512
                out.write(os.urandom(gap) if n % 2 else bytes(gap))
            out.truncate(GiB)
        with open(mixed + ".plan", "w") as out:
            json.dump(plan, out)
        os.rename(mixed + ".tmp", mixed)
    if not os.path.exists(zeros):
        with open(zeros, "wb") as out:
            out.truncate(GiB)
    if not os.path.exists(noise):
        with open(noise + ".tmp", "wb") as out:
            for _ in range(GiB // (64 << 20)):
                out.write(os.urandom(64 << 20))
        os.rename(noise + ".tmp", noise)
    return mixed, zeros, noise


def timed(command, stdout=subprocess.DEVNULL, cwd=None):
    start = time.perf_counter()
    subprocess.run(command, check=True, stdout=stdout, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, cwd=cwd)
    return time.perf_counter() - start


def whole(path, size, md5):
    with open(path, "rb") as f:
        return hashlib.md5(f.read(size)).hexdigest() == md5


def vornix(cli, image, out, types):
    shutil.rmtree(out, ignore_errors=True)
    listing = out + ".json"
    sectors = os.path.getsize(image) // 512
    with open(listing, "w") as json_out:
        seconds = timed([cli, "carve", image, "--range", "0", str(sectors), "--types", ",".join(types), "--dest", out,
                         "--json"], stdout=json_out)
    return seconds, {o["first_sector"]: o["path"] for o in map(json.loads, open(listing))}


def photorec(image, out):
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    options = ",".join(["fileopt", "everything", "disable"] + [x for t in PHOTOREC for x in (t, "enable")] + ["search"])
    seconds = timed(["photorec", "/d", os.path.join(out, "f"), "/cmd", image, options], cwd=out)
    found = {}
    for folder, _, names in os.walk(out):
        for name in names:
            if name.startswith("f") and name[1:8].isdigit():
                found[int(name[1:].split(".")[0].split("_")[0])] = os.path.join(folder, name)
    return seconds, found


def recall(plan, found):
    return sum(1 for sector, _, size, md5 in plan if sector in found and whole(found[sector], size, md5))


def main():
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    top = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    bench = os.path.join(build, "bench")
    os.makedirs(bench, exist_ok=True)
    os.environ["VORNIX_CONFIG_DIR"] = os.path.join(bench, "config")
    os.environ["VORNIX_DATA_DIR"] = os.path.join(bench, "data")
    cli = os.path.join(build, "vornix-cli")
    mixed, zeros, noise = make_images(top, bench)
    plan = json.load(open(mixed + ".plan"))
    scratch = tempfile.mkdtemp(dir="/dev/shm" if os.path.isdir("/dev/shm") else None)
    try:
        subprocess.run(["cat", mixed], check=True, stdout=subprocess.DEVNULL)
        best = {"vornix": None, "photorec": None}
        for _ in range(rounds):
            v, v_found = vornix(cli, mixed, os.path.join(scratch, "vornix"), TYPES)
            p, p_found = photorec(mixed, os.path.join(scratch, "photorec"))
            best["vornix"] = min(v, best["vornix"] or v)
            best["photorec"] = min(p, best["photorec"] or p)
        print(f"1 GiB, {FILES} planted files of 9 types")
        print(f"  vornix-cli carve  {best['vornix']:6.2f} s  recall {recall(plan, v_found)}/{len(plan)}")
        print(f"  photorec          {best['photorec']:6.2f} s  recall {recall(plan, p_found)}/{len(plan)}")
        print(f"  speed: {best['photorec'] / best['vornix']:.1f} x PhotoRec's (target >= 2)", flush=True)
        for label, image in (("zeros", zeros), ("random bytes", noise)):
            subprocess.run(["cat", image], check=True, stdout=subprocess.DEVNULL)
            cat = min(timed(["cat", image]) for _ in range(rounds))
            carve = min(vornix(cli, image, os.path.join(scratch, "empty"), TYPES)[0] for _ in range(rounds))
            print(f"1 GiB of {label}: carve {carve:6.2f} s, cat {cat:6.2f} s: {carve / cat:.2f} x cat's time "
                  f"(target <= 2)", flush=True)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
