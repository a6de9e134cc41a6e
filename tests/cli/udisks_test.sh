#!/usr/bin/env bash
# A user who may not open a disk reads it all the same through the system's
# disk service: a stand-in UDisks2 on a private bus hands out a read-only
# descriptor, and `vornix-cli partitions` run as nobody lists the sample
# disk through it. A refusal, and a bus without the service, end in an
# error that says how to get access. Needs root (a loop device, and
# dropping to another user); skipped (77) where the machine does not allow it.
# Arguments: the vornix-cli program, the unpacked fixtures.
set -euo pipefail
cli=$1 fixtures=$2
source "$(dirname "$0")/test_common.sh"
here=$(cd "$(dirname "$0")" && pwd)

[ "$(id -u)" = 0 ] || { echo "skipped: needs root"; exit 77; }
command -v dbus-daemon > /dev/null && command -v setpriv > /dev/null || { echo "skipped: no dbus-daemon"; exit 77; }
/usr/bin/python3 -c 'import dbus, gi' 2> /dev/null || { echo "skipped: no python3-dbus"; exit 77; }
cp "$fixtures/sample-disk.img" "$work/disk.img"
loop=$(losetup --find --show --read-only "$work/disk.img" 2> /dev/null) || { echo "skipped: no loop device"; exit 77; }
bus=""
trap 'losetup -d "$loop"; [ -z "$bus" ] || kill "$bus" 2> /dev/null; rm -rf "$work"' EXIT
chown root:root "$loop"
chmod 600 "$loop"

# Everything the user runs lies where nobody may read it.
chmod 755 "$work"
cp "$cli" "$work/vornix-cli"
mkdir -m 777 "$work/home"
cat > "$work/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <listen>unix:path=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$work/bus.conf" --nofork 2> "$work/bus.log" & bus=$!
for _ in $(seq 50); do [ -S "$work/bus" ] && break; sleep 0.1; done
export DBUS_SYSTEM_BUS_ADDRESS=unix:path=$work/bus
as_nobody() {
    setpriv --reuid=65534 --regid=65534 --clear-groups env HOME="$work/home" \
        VORNIX_CONFIG_DIR="$work/home/config" VORNIX_DATA_DIR="$work/home/data" "$work/vornix-cli" "$@"
}

# No service on the bus: the error says what to do.
as_nobody partitions "$loop" > /dev/null 2> "$work/missing.txt" && fail "read without the service"
grep -q "Permission denied" "$work/missing.txt" || fail "no reason"
grep -q "sudo vornix-cli image $loop --dest FOLDER/Image.img" "$work/missing.txt" || fail "no advice"

/usr/bin/python3 "$here/udisks_standin.py" "$work/calls" "$loop" 2> "$work/service.log" & service=$!
trap 'kill $service 2> /dev/null; losetup -d "$loop"; kill "$bus" 2> /dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -e "$work/calls.ready" ] && break; sleep 0.1; done
as_nobody partitions "$loop" > "$work/granted.txt" || fail "not read through the service"
"$cli" partitions "$fixtures/sample-disk.img" | tail -n +2 > "$work/direct.txt"
tail -n +2 "$work/granted.txt" | diff -q - "$work/direct.txt" > /dev/null || fail "lists otherwise than the image"
grep -qx "$loop r" "$work/calls" || fail "the service was not asked for reading"

kill $service; wait $service 2> /dev/null || true
rm -f "$work/calls.ready"
/usr/bin/python3 "$here/udisks_standin.py" "$work/calls" "!$loop" 2>> "$work/service.log" & service=$!
for _ in $(seq 100); do [ -e "$work/calls.ready" ] && break; sleep 0.1; done
as_nobody partitions "$loop" > /dev/null 2> "$work/refused.txt" && fail "read though refused"
grep -q "Not authorized" "$work/refused.txt" || fail "the refusal not said"
echo ok
