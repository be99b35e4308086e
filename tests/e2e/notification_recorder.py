"""A desktop notification service for the end-to-end tests: owns
org.freedesktop.Notifications on the private session bus and writes every Notify call, one
JSON object a line, to the file given as its argument, so a test can see what the app
showed."""

import json
import sys

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

NAME = "org.freedesktop.Notifications"
PATH = "/org/freedesktop/Notifications"


class Recorder(dbus.service.Object):
    def __init__(self, bus, log_path):
        super().__init__(bus, PATH)
        self._log_path = log_path
        self._next_id = 1

    @dbus.service.method(NAME, in_signature="susssasa{sv}i", out_signature="u")
    def Notify(self, app_name, replaces_id, icon, summary, body, actions, hints, timeout):
        shown_id = int(replaces_id) or self._next_id
        self._next_id = max(self._next_id, shown_id) + 1
        entry = {"app": str(app_name), "id": shown_id, "replaces": int(replaces_id),
                 "summary": str(summary), "body": str(body)}
        with open(self._log_path, "a", encoding="utf-8") as log:
            log.write(json.dumps(entry) + "\n")
        return dbus.UInt32(shown_id)

    @dbus.service.method(NAME, in_signature="", out_signature="as")
    def GetCapabilities(self):
        return ["body"]

    @dbus.service.method(NAME, in_signature="", out_signature="ssss")
    def GetServerInformation(self):
        return ("tarnwick-e2e-recorder", "Tarnwick", "1", "1.2")

    @dbus.service.method(NAME, in_signature="u", out_signature="")
    def CloseNotification(self, shown_id):
        pass


def main():
    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    open(sys.argv[1], "w").close()
    name = dbus.service.BusName(NAME, bus, do_not_queue=True)
    recorder = Recorder(bus, sys.argv[1])
    GLib.MainLoop().run()
    del name, recorder


if __name__ == "__main__":
    main()
