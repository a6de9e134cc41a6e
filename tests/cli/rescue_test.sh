#!/usr/bin/env bash
# vornix-cli image of a medium with bad areas: the image holds every readable
# sector of the source and zeros for the bad ones, its map is read by
# ddrescuelog with the bad sectors and areas that were put there, a run
# stopped by Ctrl-C and resumed ends with the same image and map, and the
# image set opened with its map gives the files that touch the bad areas back
# as damaged.
# The medium is a FAT16 volume under device-mapper (error targets spliced
# between linear ones over a loop device) where the machine allows it, else
# behind the FUSE stand-in for a failing disk (which also shows that the
# resumed run reads nothing the first one finished); elsewhere the same
# volume as an image set whose hand-made map marks the same areas bad, which
# such a set reads as unreadable. Skipped (77) without mkfs.fat, mtools or
# ddrescuelog.
# Arguments: the vornix-cli program, the FUSE stand-in (may be missing).
set -euo pipefail
cli=$1 faulty=${2:-}
source "$(dirname "$0")/test_common.sh"
for tool in mkfs.fat mcopy ddrescuelog; do
    command -v $tool > /dev/null || { echo "skipped: no $tool"; exit 77; }
done

# 32 MiB, two files; the first sector of a.bin is found by the marker it begins with.
sectors=65536 fs=$work/fs.img
mkfs.fat -F 16 -C "$fs" $((sectors / 2)) > /dev/null
for f in a b; do { printf 'MARKER-OF-%s.BIN!' $f; head -c 300000 /dev/urandom; } > "$work/$f.bin"; done
mcopy -i "$fs" "$work/a.bin" "$work/b.bin" ::/
a=$(($(grep -obUa 'MARKER-OF-a.BIN!' "$fs" | head -1 | cut -d: -f1) / 512))
# Bad areas, "first last" in sectors, on whole pages (a page mixing good and bad sectors would
# fail whole in the kernel's cache): one inside a.bin, two in free space.
a=$(((a + 200 + 7) / 8 * 8))
bad=("$a $((a + 15))" "40000 40063" "60000 60007")
expected=$work/expected.img
cp "$fs" "$expected"
for area in "${bad[@]}"; do
    read -r first last <<< "$area"
    dd if=/dev/zero of="$expected" bs=512 seek="$first" count=$((last - first + 1)) conv=notrunc status=none
done

# The blocks of the medium: "first count status" with status '+' good, '-' bad.
blocks() {
    local pos=0 first last
    for area in "${bad[@]}"; do
        read -r first last <<< "$area"
        echo "$pos $((first - pos)) +"
        echo "$first $((last - first + 1)) -"
        pos=$((last + 1))
    done
    echo "$pos $((sectors - pos)) +"
}

loop="" name=vornix-rescue-$$ medium="" mounted=""
cleanup() {
    set +e
    [ -n "$mounted" ] && fusermount3 -u "$mounted"
    [ -n "$medium" ] && [ -b "$medium" ] && dmsetup remove "$name"
    [ -n "$loop" ] && losetup -d "$loop"
    rm -rf "$work"
}
trap cleanup EXIT
if dmsetup version > /dev/null 2>&1 && loop=$(losetup --find --show --read-only "$fs" 2> /dev/null); then
    blocks | while read -r first count status; do
        if [ "$status" = + ]; then echo "$first $count linear $loop $first"; else echo "$first $count error"; fi
    done | dmsetup create "$name" && medium=/dev/mapper/$name
fi
if [ -z "$medium" ] && [ -x "$faulty" ] && [ -e /dev/fuse ] && command -v fusermount3 > /dev/null; then
    blocks | while read -r first count status; do if [ "$status" = - ]; then echo "$first $count"; fi; done > "$work/bad.txt"
    mkdir "$work/mnt"
    if VORNIX_FAULTY_LOG=$work/requests.log "$faulty" "$fs" "$work/bad.txt" "$work/mnt" -o ro 2> /dev/null; then
        mounted=$work/mnt medium=$work/mnt/medium
    fi
fi
if [ -z "$medium" ]; then
    echo "device-mapper unavailable: the medium is an image set with a map of its bad areas"
    medium=$work/medium
    mkdir "$medium"
    cp "$fs" "$medium/Image0.img"
    {
        printf '# Mapfile. Bad areas of a test medium\n0x00000000     +               1\n'
        blocks | while read -r first count status; do printf '0x%08X  0x%08X  %s\n' $((first * 512)) $((count * 512)) "$status"; done
    } > "$medium/Image.map"
fi

# Imaged at once: the readable sectors, zeros for the bad ones; the map and the list of bad runs.
mkdir "$work/one"
"$cli" image "$medium" --dest "$work/one/Image.img" < /dev/null > "$work/one.out" 2>&1 || fail "image: $(cat "$work/one.out")"
grep -q "Image creation completed successfully." "$work/one.out" || fail "the result"
cmp -s "$work/one/Image0.img" "$expected" || fail "the image is not the readable sectors of the source"
ddrescuelog -l- "$work/one/Image.map" > "$work/bad.list"
for area in "${bad[@]}"; do seq $area; done | cmp -s - "$work/bad.list" || fail "ddrescuelog: not the bad sectors"
[ "$(ddrescuelog -l+ "$work/one/Image.map" | wc -l)" -eq $((sectors - $(wc -l < "$work/bad.list"))) ] ||
    fail "ddrescuelog: not every other sector rescued"
ddrescuelog -t "$work/one/Image.map" > "$work/totals.txt"
grep -Eq "rescued: .* in +4 area" "$work/totals.txt" && grep -Eq "bad-sector: .* in +3 area" "$work/totals.txt" &&
    grep -Eq "non-tried: +0 B" "$work/totals.txt" || fail "ddrescuelog totals: $(cat "$work/totals.txt")"
printf '%s\n' "${bad[@]}" | cmp -s - "$work/one/Image.bad" || fail "Image.bad"

# Ctrl-C in the middle (every read slowed down by strace so that there is a middle), then the
# same command again: it resumes and ends where the uninterrupted run did.
if strace -qq -o /dev/null true 2> /dev/null; then
    mkdir "$work/two"
    # (LeakSanitizer cannot work under ptrace: a sanitized build leaves leak checks out here.)
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        strace -qq -f -o /dev/null -e trace=pread64 -e inject=pread64:delay_exit=4000 \
        "$cli" image "$medium" --dest "$work/two/Image.img" < /dev/null > /dev/null 2> "$work/stop.txt" &
    tracer=$!
    for _ in $(seq 200); do
        [ -n "$(ddrescuelog -l+ "$work/two/Image.map" 2> /dev/null | head -1)" ] && break
        sleep 0.05
    done
    kill -INT "$(pgrep -P $tracer)"
    code=0
    wait $tracer || code=$?
    [ "$code" -eq 130 ] || fail "Ctrl-C: exit code $code"
    grep -q "Image creation aborted." "$work/stop.txt" || fail "Ctrl-C: the message"
    ddrescuelog -t "$work/two/Image.map" | grep -Eq "non-tried: +[1-9]" || fail "Ctrl-C: the map says all was tried"
    cp "$work/two/Image.map" "$work/stopped.map"
    [ -z "$mounted" ] || : > "$work/requests.log"
    # The whole medium named as a range: no partition table is read before the imaging.
    "$cli" image "$medium" --range 0 $sectors --dest "$work/two/Image.img" < /dev/null > /dev/null 2>&1 || fail "resume"
    if [ -n "$mounted" ]; then  # no request of the resumed run touches what the stopped one finished
        finished=$(grep -E '^0x[0-9A-Fa-f]+ +0x[0-9A-Fa-f]+ +\+' "$work/stopped.map" | while read -r pos size _; do
            echo "$((pos)) $((pos + size))"; done)
        [ -n "$finished" ] || fail "the stopped run finished nothing"
        while read -r at size; do
            while read -r from to; do
                ((at < to && at + size > from)) && fail "the resumed run read $at+$size, finished before"
            done <<< "$finished"
        done < "$work/requests.log"
    fi
    cmp -s "$work/two/Image0.img" "$work/one/Image0.img" || fail "resumed: another image"
    diff <(grep -v '^#' "$work/one/Image.map") <(grep -v '^#' "$work/two/Image.map") > /dev/null || fail "resumed: another map"
else
    echo "strace cannot trace here: Ctrl-C and resume not tested"
fi

# A map of another range size is refused, and the image is left alone.
"$cli" image "$medium" --range 0 1000 --dest "$work/one/Image.img" < /dev/null > /dev/null 2> "$work/other.txt" &&
    fail "a map of another range was taken"
grep -q "The map Image.map beside this image does not belong to this source range: " "$work/other.txt" || fail "its message"
cmp -s "$work/one/Image0.img" "$expected" || fail "the refused run touched the image"

# The image set with its map as a source: a.bin is reported damaged, b.bin comes back whole.
"$cli" recover "$work/one" --range 0 $sectors --fs FAT16 --dest "$work/saved" < /dev/null > /dev/null 2>&1 || true
log=$(tr -d '\r' < "$work/data/Recovery Log.txt")
grep -q "^Damaged File : $work/saved/a.bin : unreadable sectors $a-$((a + 15))$" <<< "$log" || fail "a.bin not damaged: $log"
grep -q "^Damaged File : .*b.bin" <<< "$log" && fail "b.bin reported damaged"
cmp -s "$work/saved/b.bin" "$work/b.bin" || fail "b.bin not saved whole"
echo "rescue: all checks passed"
