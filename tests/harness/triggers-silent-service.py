#!/usr/bin/python3
# Owns a name on the session bus and never answers: a service that hangs. Prints "ready" once it owns the name.
import sys
import time

import dbus

bus = dbus.SessionBus()
bus.request_name(sys.argv[1], dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(3600)  # no main loop runs, so calls stay unanswered
