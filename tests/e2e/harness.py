"""What every end-to-end flow shares: the bundled service with a fresh database and its test
controls, the real app under the virtual display, the recorded desktop notifications, and the
ways a person (or a screen reader) reaches the app: finding controls in the accessibility
tree by role and name, pressing, typing, keys, waiting and screenshots.

The sandbox (sandbox.sh) provides the display, the private session bus with the accessibility
bus, the unlocked secret service and, where the machine allows it, a private network."""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import time
import urllib.error
import urllib.request

import pyatspi

DEMO_EMAIL = "demo@tarnwick.test"
DEMO_PASSWORD = "e2e-demo-password"
# The app's own default server: a fresh install signs in here without any setting.
ORIGIN = "http://127.0.0.1:8870"
DEMO_MESSAGES = "40"
# Long enough for the slowest step on a busy two-core machine, short enough to fail fast.
WAIT_SECONDS = 20.0

# Roles a person acts on: each of these, when shown, needs a name a screen reader can speak.
INTERACTIVE_ROLES = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "entry", "spin button", "slider", "menu item", "check menu item",
    "radio menu item", "page tab", "link", "list", "list item", "table", "table cell",
    "tree", "tree item", "tree table", "menu", "button",
}
# Roles whose children are rows of mail: only the first rows are read, to keep walks quick.
ROW_CONTAINERS = {"list", "table", "tree", "tree table"}
ROWS_READ = 25


class FlowFailure(AssertionError):
    pass


def describe(accessible):
    try:
        return f"[{accessible.getRoleName()}] {accessible.name!r}"
    except Exception:  # the object went away while we looked
        return "[gone]"


def showing(accessible):
    try:
        return accessible.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def has_state(accessible, state):
    try:
        return accessible.getState().contains(state)
    except Exception:
        return False


def children(accessible, limit=None):
    try:
        count = accessible.childCount
    except Exception:
        return []
    if limit is not None:
        count = min(count, limit)
    found = []
    for index in range(count):
        try:
            child = accessible.getChildAtIndex(index)
        except Exception:
            continue
        if child is not None:
            found.append(child)
    return found


def walk(root):
    """Every shown object under root, depth first, with only the first rows of long lists."""
    stack = [root]
    while stack:
        node = stack.pop()
        yield node
        try:
            role = node.getRoleName()
        except Exception:
            continue
        limit = ROWS_READ if role in ROW_CONTAINERS else None
        stack.extend(reversed([c for c in children(node, limit) if showing(c)]))


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x, box.y, box.width, box.height


def actionable(accessible):
    try:
        return accessible.queryAction().nActions > 0
    except NotImplementedError:
        return False
    except Exception:
        return False


def unnamed_controls(root):
    """The shown interactive objects under root that a screen reader could not name."""
    missing = []
    for node in walk(root):
        try:
            role = node.getRoleName()
            name = (node.name or "").strip()
        except Exception:
            continue
        if role not in INTERACTIVE_ROLES or name:
            continue
        if role in ("text", "list", "table", "tree", "tree table", "menu") or has_state(
                node, pyatspi.STATE_FOCUSABLE) or actionable(node):
            try:
                box = extents(node)
            except Exception:
                box = None
            missing.append(f"[{role}] at {box}")
    return missing


class Service:
    """The bundled service on the app's default address, with a fresh database."""

    def __init__(self, binary, work):
        self.binary = binary
        self.database = os.path.join(work, "service.db")
        self.log_path = os.path.join(work, "service.log")
        self.process = None
        self.token = None

    def start(self):
        log = open(self.log_path, "a")
        self.process = subprocess.Popen(
            [self.binary, "--db", self.database, "--port", "8870", "--demo-email", DEMO_EMAIL,
             "--demo-password", DEMO_PASSWORD, "--demo-messages", DEMO_MESSAGES,
             "--test-controls", "--wait-seconds", "10"],
            stdout=subprocess.PIPE, stderr=log, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 60)
        line = self.process.stdout.readline() if ready else ""
        if not line.startswith("listening on"):
            raise FlowFailure("the service did not start: " + line + self.read_log())

    def read_log(self):
        with open(self.log_path) as log:
            return log.read()[-2000:]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(3)
            except subprocess.TimeoutExpired:  # requests held by a fault keep it busy
                self.process.kill()
                self.process.wait(10)

    def request(self, method, path, body=None, token=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(ORIGIN + path, data=data, method=method)
        request.add_header("Content-Type", "application/json")
        if token:
            request.add_header("Authorization", "Bearer " + token)
        try:
            with urllib.request.urlopen(request, timeout=30) as reply:
                return json.loads(reply.read() or b"null")
        except urllib.error.HTTPError as failure:
            raise FlowFailure(f"{method} {path} answered {failure.code}: {failure.read()!r}")

    def api(self, method, path, body=None):
        """A request of the demo account's own, as another device of the user would send."""
        if self.token is None:
            self.token = self.request("POST", "/api/native/login/", {
                "email": DEMO_EMAIL, "password": DEMO_PASSWORD, "device": "e2e checker"})["token"]
        return self.request(method, "/api/native/" + path, body, self.token)

    def deliver(self, subject, sender, body="Sent by the end-to-end tests.", **extra):
        message = {"to": DEMO_EMAIL, "sender": sender, "subject": subject, "body": body}
        message.update(extra)
        return self.request("POST", "/__test__/deliver", message)["id"]

    def fault(self, **fault):
        self.request("POST", "/__test__/fault", fault)

    def reset_faults(self):
        self.request("POST", "/__test__/reset", {})

    def message(self, message_id):
        """The message as the service syncs it now (read and flag state), or None when it
        left the synchronised mail (archived, deleted)."""
        rows = self.api("GET", f"changes/?after={message_id - 1}").get("messages", [])
        return rows[0] if rows and rows[0].get("id") == message_id else None

    def synced(self, subject):
        """The synchronised messages (inbox, sent) with this subject, wherever their ids are."""
        found, after = [], 0
        while True:
            rows = self.api("GET", f"changes/?after={after}").get("messages", [])
            if not rows:
                return found
            found.extend(row for row in rows if row.get("subject") == subject)
            after = rows[-1]["id"]


class Notifications:
    """The recording notification service on the private bus."""

    def __init__(self, work):
        self.log_path = os.path.join(work, "notifications.jsonl")
        self.process = None

    def start(self):
        here = os.path.dirname(os.path.abspath(__file__))
        self.process = subprocess.Popen(
            [sys.executable, os.path.join(here, "notification_recorder.py"), self.log_path])
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            owner = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.freedesktop.Notifications"], capture_output=True, text=True)
            if "boolean true" in owner.stdout:
                return
            time.sleep(0.1)
        raise FlowFailure("the recording notification service did not start")

    def shown(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as log:
            return [json.loads(line) for line in log if line.strip()]

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.terminate()
            self.process.wait(5)


class Session:
    """One flow's world: service, notifications and app, with the steps a person takes."""

    def __init__(self, flow_name):
        self.flow_name = flow_name
        self.work = os.environ["TARNWICK_E2E_WORK"]
        self.shots = os.path.join(os.environ["TARNWICK_E2E_OUT"], flow_name)
        shutil.rmtree(self.shots, ignore_errors=True)
        os.makedirs(self.shots)
        print(f"screenshots of {flow_name}: {self.shots}", flush=True)
        self.step = 0
        self.service = Service(os.environ["TARNWICK_SERVICE"], self.work)
        self.notifications = Notifications(self.work)
        self.app_process = None
        self.app_log = os.path.join(self.work, "app.log")
        self.root = None
        self.window_id = None

    # --- lifetime -----------------------------------------------------------------------

    def start(self):
        self.service.start()
        self.notifications.start()
        self.launch()

    def launch(self):
        env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        with open(self.app_log, "a") as log:
            self.app_process = subprocess.Popen([os.environ["TARNWICK_APP"]], env=env,
                                                stdout=log, stderr=log)
        self.root = self.wait_until(self._app_accessible, "the app on the accessibility bus")
        self.wait_until(lambda: self.main_window(), "the main window")
        windows = self.wait_until(lambda: self._x_windows(), "the app's X window")
        self.window_id = windows[0]
        self.focus_window()

    def _app_accessible(self):
        for app in children(pyatspi.Registry.getDesktop(0)):
            try:
                if app.get_process_id() == self.app_process.pid:
                    return app
            except Exception:
                continue
        return None

    def _x_windows(self):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                str(self.app_process.pid)], capture_output=True, text=True)
        return found.stdout.split()

    def focus_window(self):
        """Gives the app's window the keyboard, as a window manager does on a click."""
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window_id], check=False,
                       capture_output=True)

    def focus_dialog(self, title):
        """Gives the keyboard back to the app's dialog with this title, as a window manager
        does when a dialog opened over it closes (the bare display gives it to no one)."""
        def window():
            for window_id in self._x_windows():
                name = subprocess.run(["xdotool", "getwindowname", window_id],
                                      capture_output=True, text=True).stdout.strip()
                if name == title or name.startswith(title + " \N{EM DASH} "):
                    return window_id
            return None
        window_id = self.wait_until(window, f"the X window of the {title!r} dialog")
        subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=False,
                       capture_output=True)

    def quit_app(self):
        """Ends the app as a power cut would: what it saved is all that survives."""
        if self.app_process and self.app_process.poll() is None:
            self.app_process.send_signal(signal.SIGKILL)
            self.app_process.wait(10)
        self.root = None

    def stop(self):
        self.quit_app()
        self.notifications.stop()
        self.service.stop()

    # --- looking ------------------------------------------------------------------------

    def windows(self):
        return [w for w in children(self.root) if showing(w)]

    def main_window(self):
        for window in self.windows():
            if window.getRoleName() == "frame":
                return window
        return None

    def dialogs(self):
        return [w for w in self.windows() if w.getRoleName() in ("dialog", "alert")]

    def find_all(self, role=None, name=None, within=None, contains=None):
        roots = [within] if within is not None else self.windows()
        found = []
        for root in roots:
            for node in walk(root):
                try:
                    if role is not None and node.getRoleName() != role:
                        continue
                    text = node.name or ""
                except Exception:
                    continue
                if name is not None and text != name:
                    continue
                if contains is not None and contains.lower() not in text.lower():
                    continue
                found.append(node)
        return found

    def find(self, role=None, name=None, within=None, contains=None):
        found = self.find_all(role, name, within, contains)
        return found[0] if found else None

    def wait_for(self, role=None, name=None, within=None, contains=None, timeout=WAIT_SECONDS):
        what = f"[{role}] {name or contains!r}"
        return self.wait_until(lambda: self.find(role, name, within, contains), what, timeout)

    def wait_gone(self, role=None, name=None, contains=None, timeout=WAIT_SECONDS):
        what = f"[{role}] {name or contains!r} to go away"
        self.wait_until(lambda: self.find(role, name, contains=contains) is None, what, timeout)

    def focused(self):
        """The control with the keyboard focus. A list says its current row is focused too,
        also after the focus has left the list; the list itself is the control."""
        for window in self.windows():
            for node in walk(window):
                if not has_state(node, pyatspi.STATE_FOCUSED):
                    continue
                if node.getRoleName() in ("list item", "table cell"):
                    if not has_state(node.parent, pyatspi.STATE_FOCUSED):
                        continue
                    return node.parent
                return node
        return None

    def rows(self):
        """The rows of the message list, by the sentence each says to a screen reader."""
        listing = self.find("list", "Messages")
        if listing is None:
            return []
        found = []
        for row in children(listing, ROWS_READ):
            try:
                found.append((row.name or "", row))
            except Exception:
                continue
        return found

    def row(self, contains):
        for text, row in self.rows():
            if contains.lower() in text.lower():
                return row
        return None

    def row_selected(self, contains):
        row = self.row(contains)
        return row is not None and has_state(row, pyatspi.STATE_SELECTED)

    def reader_heading(self, subject):
        """The reader's subject line (rows are list items, so a label is the reader's)."""
        return self.find("label", subject)

    def focused_named(self, name):
        node = self.focused()
        return node if node is not None and node.name == name else None

    def wait_until(self, condition, what, timeout=WAIT_SECONDS):
        deadline = time.monotonic() + timeout
        while True:
            if self.app_process and self.app_process.poll() is not None:
                self.fail(f"the app ended (status {self.app_process.returncode}) while "
                          f"waiting for {what}")
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                self.fail(f"waited {timeout:.0f} s for {what}")
            time.sleep(0.15)

    def check(self, condition, message):
        if not condition:
            self.fail(message)

    def fail(self, message):
        try:
            self.screenshot("failure")
        except Exception:
            pass
        raise FlowFailure(message)

    # --- acting -------------------------------------------------------------------------

    def press(self, accessible):
        """Presses a control through its accessibility action, as a screen reader does."""
        action = accessible.queryAction()
        names = [action.getName(i).lower() for i in range(action.nActions)]
        for wanted in ("press", "click", "activate", "toggle"):
            if wanted in names:
                action.doAction(names.index(wanted))
                return
        self.fail(f"{describe(accessible)} offers no press action (only {names})")

    def click(self, accessible):
        """A mouse click in the middle of the object: for what has no action of its own."""
        x, y, width, height = extents(accessible)
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + width // 2),
                        str(y + height // 2), "click", "1"], check=True)

    def open_menu(self, button, *keys):
        """Opens a button's popup menu with the mouse and picks an entry with the keys given.
        Qt's popup menus are missing from the accessibility tree, so the keyboard, as a
        screen reader's user would use it, does the choosing; the flow checks the outcome."""
        self.click(button)
        time.sleep(0.5)  # the menu grabs the keyboard once it is shown
        self.screenshot("menu")
        self.key(*keys)

    def focus(self, accessible):
        accessible.queryComponent().grabFocus()
        self.wait_until(lambda: has_state(accessible, pyatspi.STATE_FOCUSED),
                        f"focus on {describe(accessible)}")

    def type_into(self, field, text):
        """Puts the cursor in the field, empties it and types the text key by key."""
        self.focus(field)
        self.key("ctrl+a", "BackSpace")
        if text:
            subprocess.run(["xdotool", "type", "--delay", "15", text], check=True)

    def key(self, *keys):
        subprocess.run(["xdotool", "key", "--delay", "40", *keys], check=True)

    def text_of(self, accessible):
        try:
            text = accessible.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return accessible.name or ""

    def pixels(self):
        """The whole screen as raw RGB bytes, for comparing what a region looks like."""
        return subprocess.run(["import", "-window", "root", "-depth", "8", "rgb:-"],
                              capture_output=True, check=True).stdout

    def region_changed(self, before, after, box, margin=3):
        """Whether any pixel inside box (x, y, width, height, widened by margin) differs."""
        width = int(subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True,
                                   text=True).stdout.split()[0])
        x, y, w, h = box
        left, right = max(0, x - margin), x + w + margin
        for row in range(max(0, y - margin), y + h + margin):
            start, end = (row * width + left) * 3, (row * width + right) * 3
            if before[start:end] != after[start:end]:
                return True
        return False

    def tab_stops(self, start, limit=80, holders=("filler", "frame", "panel")):
        """Presses Tab from the control `start` until the focus comes back to it (or to the
        first stop), and returns every stop as (name, box). Fails on a stop without a name, or one that looks the
        same focused as before: a keyboard user could not tell where they are. Stops whose
        role is one of `holders` are passed over (a dialog has none: pass ())."""
        self.focus(start)
        stops, before = [], self.pixels()
        for _ in range(limit):
            self.key("Tab")
            time.sleep(0.05)
            node = self.focused()
            if node is None or node.getRoleName() in holders:
                # A screen's own focus holder between the last stop and the first, or a
                # box of buttons that reports the focus of the button inside it.
                before = self.pixels()
                continue
            box = extents(node)
            if (node.name, box) in [(start.name, extents(start))] + stops[:1]:
                return stops  # round once
            after = self.pixels()
            for _ in range(10):  # the repaint may come a moment after the focus moved
                if self.region_changed(before, after, box):
                    break
                time.sleep(0.1)
                after = self.pixels()
            self.check(node.name, f"Tab reached an unnamed control: {describe(node)} at {box}")
            self.check(self.region_changed(before, after, box),
                       f"{describe(node)} shows no focus ring when Tab reaches it")
            stops.append((node.name, box))
            before = after
        self.fail(f"Tab did not come back to {describe(start)} in {limit} steps")

    def screenshot(self, what):
        self.step += 1
        path = os.path.join(self.shots, f"{self.step:02d}-{what}.png")
        subprocess.run(["import", "-window", "root", path], check=False, capture_output=True)
        return path

    def assert_all_named(self, screen, within=None):
        """Fails on any shown control of the app's windows (or of one window) that has no
        spoken name."""
        missing = []
        for window in [within] if within is not None else self.windows():
            missing.extend(unnamed_controls(window))
        self.check(not missing, f"unnamed controls on the {screen}: " + "; ".join(missing))

    # --- the steps most flows begin with ------------------------------------------------

    def sign_in(self, password=DEMO_PASSWORD):
        self.type_into(self.wait_for("text", "Email"), DEMO_EMAIL)
        self.type_into(self.find("password text", "Password"), password)
        self.key("Return")

    def launch_signed_in(self):
        """With the service already holding the flow's mail: the desktop's notifications, the
        app, and the demo account signed in."""
        self.notifications.start()
        self.launch()
        self.sign_in()

    def signed_in_home(self):
        """Signs in to the demo account and waits for the first synchronised rows."""
        self.start()
        self.sign_in()
        self.wait_for("list", "Messages")
        self.wait_until(lambda: len(self.rows()) > 3, "the synchronised mail")


def run(flows, argv):
    """Runs the flow named on the command line; exit status 0 when it passed."""
    if len(argv) != 2 or argv[1] not in flows:
        print("usage: flows.py FLOW; flows: " + ", ".join(sorted(flows)), file=sys.stderr)
        return 2
    name = argv[1]
    session = Session(name)
    started = time.monotonic()
    try:
        flows[name](session)
    except FlowFailure as failure:
        print(f"FAIL {name}: {failure}", flush=True)
        print("screenshots: " + session.shots)
        with open(session.app_log) as log:
            sys.stdout.write(log.read()[-3000:])
        return 1
    finally:
        session.stop()
    print(f"PASS {name} in {time.monotonic() - started:.1f} s", flush=True)
    return 0
