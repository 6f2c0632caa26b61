#!/usr/bin/python3
# Drives a running program through its accessibility tree (AT-SPI), one command per run:
#   atspi-walk.py APP press NAME [ROLE]     presses the node named NAME (its press action)
#   atspi-walk.py APP describe NAME [ROLE]  prints "role|state,state|child name;child name" of that node
#   atspi-walk.py APP exists NAME [ROLE]    exits 0 when such a node is showing
#   atspi-walk.py APP tree -                prints the application's tree (for a failing test's log)
# APP is the application's name in the tree, ROLE a role name as AT-SPI gives it ("page tab", "menu item").
# Exit code 2 when the application or node is not found within 5 s.
import sys
import time

import pyatspi


def application(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.name == name:
            return app
    return None


def showing(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) or node.getRole() == pyatspi.ROLE_MENU_ITEM


def find(app, name, role):
    pending = [app]
    while pending:
        node = pending.pop(0)
        if node is None:
            continue
        try:
            if node.name == name and node is not app and (not role or node.getRoleName() == role) and showing(node):
                return node
            pending.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return None


def wait_for(app_name, name, role, seconds=5.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        app = application(app_name)
        if app is not None:
            node = find(app, name, role)
            if node is not None:
                return node
        time.sleep(0.1)
    return None


def press(node):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index).lower() in ("press", "click", "activate", "showmenu"):
            return action.doAction(index)
    return False


def describe(node):
    states = sorted(pyatspi.stateToString(state) for state in node.getState().getStates())
    children = [node.getChildAtIndex(i).name for i in range(node.childCount)]
    return "%s|%s|%s" % (node.getRoleName(), ",".join(states), ";".join(children))


def dump(node, depth=0):
    try:
        print("%s%s [%s]" % ("  " * depth, node.name, node.getRoleName()))
        for index in range(node.childCount):
            dump(node.getChildAtIndex(index), depth + 1)
    except Exception as error:
        print("%s(%s)" % ("  " * depth, error))


def main():
    if len(sys.argv) not in (4, 5):
        print("usage: atspi-walk.py APP press|describe|exists|tree NAME [ROLE]", file=sys.stderr)
        return 2
    app_name, command, name = sys.argv[1:4]
    role = sys.argv[4] if len(sys.argv) == 5 else ""
    if command == "tree":
        dump(application(app_name))
        return 0
    node = wait_for(app_name, name, role)
    if node is None:
        print("not found: %s" % name, file=sys.stderr)
        return 2
    if command == "press":
        press(node)
    elif command == "describe":
        print(describe(node))
    return 0


if __name__ == "__main__":
    sys.exit(main())
