#!/usr/bin/python3
"""A stand-in for the system's disk service (UDisks2) on a private bus, for
tests: org.freedesktop.UDisks2.Block.OpenDevice on the block device objects
of the devices named on the command line hands out a descriptor opened here
(as root), as the real service does once polkit has agreed; a device named
with a leading "!" is refused as polkit refuses. Each call is logged, a line
"DEVICE MODE", to the file given first."""
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

BLOCK = "org.freedesktop.UDisks2.Block"


def object_path(device):
    name = os.path.basename(device)
    return "/org/freedesktop/UDisks2/block_devices/" + "".join(
        c if c.isascii() and c.isalnum() else "_%02x" % ord(c) for c in name)


class Block(dbus.service.Object):
    def __init__(self, bus, device, refuse, log):
        super().__init__(bus, object_path(device))
        self.device, self.refuse, self.log = device, refuse, log

    @dbus.service.method(BLOCK, in_signature="sa{sv}", out_signature="h")
    def OpenDevice(self, mode, options):
        with open(self.log, "a") as log:
            log.write(f"{self.device} {mode}\n")
        if self.refuse:
            raise dbus.exceptions.DBusException("Not authorized to perform operation",
                                                name="org.freedesktop.UDisks2.Error.NotAuthorized")
        if mode != "r":
            raise dbus.exceptions.DBusException("only reading", name="org.freedesktop.UDisks2.Error.Failed")
        fd = os.open(self.device, os.O_RDONLY)
        try:
            return dbus.types.UnixFd(fd)
        finally:
            os.close(fd)


def main():
    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.bus.BusConnection(os.environ["DBUS_SYSTEM_BUS_ADDRESS"])
    name = dbus.service.BusName("org.freedesktop.UDisks2", bus)
    log = sys.argv[1]
    blocks = [Block(bus, d.lstrip("!"), d.startswith("!"), log) for d in sys.argv[2:]]
    open(log + ".ready", "w").close()
    GLib.MainLoop().run()
    del name, blocks


if __name__ == "__main__":
    main()
