"""The app as a person uses it: each flow is one function taking the harness's Session, and
one ctest test (tests/e2e/CMakeLists.txt lists them). A new flow is a function with @flow and
a line in that list."""

import os
import subprocess
import sys
import time

import dbus
import pyatspi

from harness import children, describe, extents, has_state, run, showing

FLOWS = {}


def flow(function):
    FLOWS[function.__name__] = function
    return function


ANN = "Ann Example <ann@example.org>"
BOB = "Bob Other <bob@example.org>"


def cache_file():
    return os.path.join(os.environ["HOME"], ".local/share/Tarnwick/Tarnwick/mail-cache.v1")


def saved_secret_keys():
    """The keys the app keeps in the secret service, as the secret service lists them."""
    bus = dbus.SessionBus()
    service = bus.get_object("org.freedesktop.secrets", "/org/freedesktop/secrets")
    properties = dbus.Interface(service, "org.freedesktop.DBus.Properties")
    keys = []
    for collection_path in properties.Get("org.freedesktop.Secret.Service", "Collections"):
        collection = dbus.Interface(bus.get_object("org.freedesktop.secrets", collection_path),
                                    "org.freedesktop.DBus.Properties")
        for item_path in collection.Get("org.freedesktop.Secret.Collection", "Items"):
            item = dbus.Interface(bus.get_object("org.freedesktop.secrets", item_path),
                                  "org.freedesktop.DBus.Properties")
            attributes = item.Get("org.freedesktop.Secret.Item", "Attributes")
            if attributes.get("server") == "Tarnwick":
                keys.append(str(attributes.get("user")))
    return keys


def open_row(s, contains):
    """Clicks a row of the list and waits for the reader to show that message."""
    row = s.wait_until(lambda: s.row(contains), f"the row of {contains!r}")
    s.click(row)
    s.wait_until(lambda: s.reader_heading(contains), f"the reader showing {contains!r}")
    return row


@flow
def sign_in(s):
    s.start()
    s.wait_for("text", "Email")
    s.assert_all_named("sign-in screen")
    s.screenshot("sign-in-screen")
    # One column: Tab goes down it, and across where two links share a line.
    stops = s.tab_stops(s.find("text", "Email"))
    places = [(box[1], box[0]) for _, box in stops]
    s.check(places == sorted(places), f"Tab does not go down the sign-in screen: {stops}")
    s.check([name for name, _ in stops][:2] == ["Password", "Sign in"],
            f"Tab order of the sign-in screen: {stops}")

    s.sign_in("not-the-password")
    s.wait_for("label", "Wrong email or password.")
    s.check(s.find("list", "Messages") is None, "a wrong password opened the home screen")
    s.screenshot("wrong-password")

    s.sign_in()
    s.wait_for("list", "Messages")
    s.wait_gone("label", "Wrong email or password.")
    s.wait_until(lambda: len(s.rows()) > 3, "the synchronised mail")
    s.screenshot("signed-in")


@flow
def read_list(s):
    s.service.start()
    s.service.deliver("Quarterly figures", ANN, "The figures for the quarter are in.")
    s.launch_signed_in()
    s.wait_for("list", "Messages")
    first = s.wait_until(lambda: s.row("Quarterly figures"), "the newest message's row")
    texts = [text for text, _ in s.rows()]
    s.check(texts[0] == "Today", f"the list does not start with the day heading: {texts[:2]}")
    s.check(texts[1] == first.name, f"the newest message is not first: {texts[:3]}")
    # One sentence a screen reader speaks: sender, subject, time, state.
    parts = first.name.split(", ")
    s.check(parts[0] == "Ann Example" and parts[1] == "Quarterly figures" and
            parts[-1] == "unread" and len(parts) == 4, f"row sentence {first.name!r}")
    count = s.find("label", contains=" messages")
    s.check(count is not None, "the list has no message count")
    s.assert_all_named("home screen")
    s.screenshot("list")


@flow
def restart_with_saved_mail(s):
    s.signed_in_home()
    s.wait_until(lambda: os.path.exists(cache_file()), "the saved mail on this device")
    saved = [text for text, _ in s.rows()][:6]
    time.sleep(1)  # the cache write finishes its rename
    s.quit_app()

    # The service now holds every request for a long time: whatever shows comes from the
    # device.
    held_for = 25
    s.service.fault(path="/api/native/", delay_ms=held_for * 1000, times=100)
    started = time.monotonic()
    s.launch()
    s.wait_for("list", "Messages", timeout=held_for - 5)
    s.wait_until(lambda: [text for text, _ in s.rows()][:6] == saved, "the saved rows",
                 timeout=held_for - 5)
    s.check(time.monotonic() - started < held_for, "the rows came only after the network")
    s.check(s.find("text", "Email") is None, "the restart showed the sign-in screen")
    s.screenshot("saved-mail-before-network")
    s.service.reset_faults()


@flow
def new_mail_notification(s):
    s.signed_in_home()
    s.check(s.notifications.shown() == [], "old mail was announced at sign-in")
    s.service.deliver("Lunch on Friday?", "Sam Lee <sam@example.org>",
                      "Shall we try the new place?")
    # The long poll brings it in: no sync button is pressed.
    row = s.wait_until(lambda: s.row("Lunch on Friday?"), "the new message in the list")
    s.check("unread" in row.name, f"new mail row {row.name!r} is not unread")
    shown = s.wait_until(lambda: s.notifications.shown(), "a desktop notification")
    text = shown[0]["summary"] + " " + shown[0]["body"]
    s.check("Sam Lee" in text and "Lunch on Friday?" in text, f"notification {shown[0]}")
    s.check(shown[0]["app"] == "Tarnwick", f"notification from {shown[0]['app']!r}")
    s.screenshot("new-mail")
    time.sleep(2)  # a second announcement of the same mail would arrive by now
    shown = s.notifications.shown()
    s.check(len(shown) == 1, f"announced more than once: {shown}")


@flow
def open_message(s):
    s.service.start()
    first_id = s.service.deliver("Welcome pack", ANN, "Everything you need for day one.",
                                 thread="e2e-welcome")
    s.service.deliver("Re: Welcome pack", ANN, "One more thing: bring a photo.",
                      thread="e2e-welcome")
    s.launch_signed_in()
    open_row(s, "Re: Welcome pack")
    s.wait_until(lambda: s.row_selected("Re: Welcome pack"), "the open message's row selected")
    s.wait_until(lambda: "unread" not in (s.row("Re: Welcome pack").name or ""), "the row read")
    body = s.wait_for("text", "Message body")
    s.wait_until(lambda: "bring a photo" in s.text_of(body), "the body")
    s.assert_all_named("reader")
    s.screenshot("reader")

    # The earlier message of the conversation opens from the keyboard.
    earlier = s.wait_for("push button", contains="Everything you need for day one.")
    s.focus(earlier)
    s.key("space")
    s.wait_until(lambda: s.reader_heading("Welcome pack"), "the earlier message in the reader")
    s.wait_until(lambda: s.row_selected("Ann Example, Welcome pack"), "its row selected")
    s.wait_until(lambda: s.service.message(first_id)["is_read"], "the service told of reading")
    s.screenshot("earlier-message")


@flow
def archive_and_undo(s):
    s.service.start()
    message_id = s.service.deliver("Parcel on its way", ANN, "Tracking follows.")
    s.launch_signed_in()
    open_row(s, "Parcel on its way")
    s.focus(s.find("list", "Messages"))
    s.key("e")
    s.wait_until(lambda: s.row("Parcel on its way") is None, "the row to leave the list")
    undo = s.wait_for("push button", "Undo")
    s.wait_until(lambda: s.service.message(message_id) is None, "the service to archive it")
    s.screenshot("archived")
    s.press(undo)
    s.wait_until(lambda: s.row("Parcel on its way"), "the row back after Undo")
    s.wait_until(lambda: s.service.synced("Parcel on its way"), "the service to put it back")
    s.screenshot("undone")


@flow
def flag(s):
    s.service.start()
    message_id = s.service.deliver("Contract to sign", BOB, "Please sign by Friday.")
    s.launch_signed_in()
    open_row(s, "Contract to sign")
    s.press(s.wait_for("push button", "Flag"))
    s.wait_until(lambda: "flagged" in (s.row("Contract to sign").name or ""), "the row flagged")
    s.wait_until(lambda: s.service.message(message_id)["flagged"], "the service to flag it")
    s.screenshot("flagged")
    s.press(s.find("push button", contains="Flagged"))
    s.wait_for("label", "Flagged")
    s.wait_until(lambda: s.row("Contract to sign"), "the message in the Flagged view")
    s.screenshot("flagged-view")


@flow
def snooze(s):
    s.service.start()
    message_id = s.service.deliver("Quarterly plan draft", ANN, "Have a look when you can.")
    s.launch_signed_in()
    open_row(s, "Quarterly plan draft")
    s.focus(s.find("list", "Messages"))
    s.key("b")
    s.wait_until(lambda: s.dialogs(), "B to open the snooze dialog")
    s.press(s.wait_for("push button", contains="Next week"))
    s.wait_until(lambda: s.row("Quarterly plan draft") is None, "the message to leave the inbox")
    s.wait_until(lambda: (s.service.message(message_id) or {}).get("snoozed_until"),
                 "the service to keep the snooze")
    s.screenshot("snoozed")
    s.press(s.find("push button", contains="Snoozed"))
    # The Snoozed view keeps the title "Inbox"; its summary line names it.
    s.wait_for("label", contains="Snoozed ·")
    s.wait_until(lambda: s.row("Quarterly plan draft"), "the message in the Snoozed view")
    s.screenshot("snoozed-view")


@flow
def search_with_operator(s):
    s.service.start()
    s.service.deliver("Quokka sightings report", ANN, "Three quokkas by the lake.")
    s.service.deliver("Quokka sightings reply", BOB, "Only two this morning.")
    s.launch_signed_in()
    s.wait_until(lambda: s.row("Quokka sightings reply"), "the delivered mail")
    s.focus(s.find("list", "Messages"))
    s.key("ctrl+f")
    field = s.wait_until(lambda: s.focused_named("Search mail"), "Control+F to reach search")
    s.type_into(field, "from:ann quokka")
    s.wait_until(lambda: s.row("Quokka sightings reply") is None, "Bob's message filtered out")
    s.check(s.row("Quokka sightings report") is not None, "Ann's message is missing")
    messages = [text for text, _ in s.rows() if "," in text]
    s.check(len(messages) == 1, f"the search shows more than Ann's message: {messages}")
    s.screenshot("search")
    s.press(s.wait_for("push button", "Clear search"))
    s.wait_until(lambda: s.row("Quokka sightings reply"), "all mail back after clearing")


@flow
def sign_out(s):
    s.signed_in_home()
    s.wait_until(lambda: os.path.exists(cache_file()), "the saved mail on this device")
    s.check("token" in " ".join(saved_secret_keys()), "no session in the secret service")
    # "Sign out" is the account menu's last entry: Up from the top wraps round to it.
    s.open_menu(s.find("push button", "Account"), "Up", "Return")
    email = s.wait_for("text", "Email")
    s.screenshot("signed-out")
    s.check(s.text_of(email) == "", f"the email field still says {s.text_of(email)!r}")
    s.check(s.text_of(s.find("password text", "Password")) == "", "the password stayed")
    s.check(s.find("label", "Wrong email or password.") is None, "an old error shows")
    s.check(s.find("push button", "Remove saved mail from this device") is None,
            "the device still offers to remove saved mail")
    s.wait_until(lambda: not os.path.exists(cache_file()), "the saved mail removed")
    left = [key for key in saved_secret_keys()
            if any(word in key for word in ("token", "email", "cache_key", "notify_after"))]
    s.check(left == [], f"secrets left after sign-out: {left}")
    s.assert_all_named("sign-in screen after sign-out")


@flow
def sign_out_with_unsynced_draft(s):
    s.signed_in_home()
    drafts = s.find("push button", contains="Drafts").name
    # The service refuses drafts, so the new one stays only on this device.
    s.service.fault(path="drafts/", status=503, times=1000)
    s.key("ctrl+n")
    compose = s.wait_until(lambda: s.dialogs() and s.dialogs()[0], "the compose window")
    s.type_into(s.wait_for("text", "Subject", within=compose), "Thoughts kept on this device")
    s.wait_until(lambda: s.find("push button", contains="Drafts").name != drafts,
                 "the draft saved on the device")
    s.key("Escape")
    s.wait_until(lambda: not s.dialogs(), "the compose window to close")
    s.focus_window()

    s.open_menu(s.find("push button", "Account"), "Up", "Return")
    dialog = s.wait_until(lambda: s.dialogs() and s.dialogs()[0], "the unsynced drafts question")
    s.check(dialog.name == "Unsynced drafts", f"sign-out asked {dialog.name!r}")
    s.assert_all_named("unsynced drafts dialog", within=dialog)
    s.screenshot("unsynced-drafts")
    s.key("Escape")
    s.wait_until(lambda: not s.dialogs(), "Escape to close the question")
    s.check(s.find("list", "Messages") is not None and os.path.exists(cache_file()),
            "closing the question signed out")

    s.focus_window()
    s.open_menu(s.find("push button", "Account"), "Up", "Return")
    dialog = s.wait_until(lambda: s.dialogs() and s.dialogs()[0], "the question again")
    s.press(s.wait_for("push button", "Discard and sign out", within=dialog))
    s.wait_for("text", "Email")
    s.wait_until(lambda: not os.path.exists(cache_file()), "the saved mail and draft removed")
    s.screenshot("signed-out")


STATE_WORDS = (", unread", ", flagged", ", has attachments")


def row_key(name):
    """A row's sentence without its state words: stays the same when it is read or flagged."""
    for word in STATE_WORDS:
        name = name.replace(word, "")
    return name


def message_keys(s):
    return [row_key(text) for text, _ in s.rows() if ", " in text]


def selected_key(s):
    for text, row in s.rows():
        if has_state(row, pyatspi.STATE_SELECTED):
            return row_key(text)
    return None


def region_of(box, window):
    """Which part of the home screen a control sits in, numbered in reading order."""
    x, y = box[0] - window[0], box[1] - window[1]
    if y < 50:
        return 0, "top bar"
    if x < 248:
        return 1, "sidebar"
    if x < 610:
        return 2, "message list"
    return 3, "reader"


@flow
def keyboard(s):
    s.signed_in_home()
    keys = message_keys(s)
    listing = s.find("list", "Messages")
    s.focus(listing)

    # Down opens the first message when none is open, then the next; Up goes back and stays
    # on the first.
    for key, expected in (("Down", keys[0]), ("Down", keys[1]), ("Up", keys[0]),
                          ("Up", keys[0])):
        s.key(key)
        s.wait_until(lambda: selected_key(s) == expected, f"{key} to open {expected!r}")
    s.screenshot("arrows")

    # Control+Shift+U toggles read; a modified single key does nothing.
    s.key("ctrl+shift+u")
    s.wait_until(lambda: "unread" in s.row(keys[0]).name, "Control+Shift+U to mark unread")
    s.key("ctrl+shift+u")
    s.wait_until(lambda: "unread" not in s.row(keys[0]).name, "Control+Shift+U to mark read")
    s.key("shift+Delete")
    time.sleep(1)
    s.check(s.row(keys[0]) is not None and s.find("push button", "Undo") is None,
            "Shift+Delete deleted the message")

    # Control+F reaches the search field; a letter typed there is text, not a command.
    s.key("ctrl+f")
    field = s.wait_until(lambda: s.focused_named("Search mail"), "Control+F to reach search")
    s.key("e")
    s.wait_until(lambda: s.text_of(field) == "e", "the letter typed into search")
    time.sleep(0.5)
    s.check(s.find("push button", "Undo") is None, "E in the search field archived")
    s.key("BackSpace")

    # Tab walks every control from the top bar to the reader, each named, each showing it
    # has the focus, in reading order: the parts of the screen left to right, each part top
    # to bottom.
    window = extents(s.main_window())
    stops = s.tab_stops(s.find("text", "Search mail"))
    s.screenshot("tab-order-end")
    print("Tab order: " + " > ".join(name for name, _ in stops), flush=True)
    names = [name for name, _ in stops]
    for wanted in ("Sync now", "Account", "New mail", "All inboxes", "Messages", "Archive"):
        s.check(wanted in names, f"Tab never reaches {wanted!r}: {names}")
    parts = [region_of(box, window) for _, box in stops]
    s.check([number for number, _ in parts] == sorted(number for number, _ in parts),
            "Tab jumps back between parts of the screen: " +
            ", ".join(f"{name} ({part})" for (name, _), (_, part) in zip(stops, parts)))
    sidebar = [(box[1], box[0]) for _, box in stops if region_of(box, window)[1] == "sidebar"]
    s.check(sidebar == sorted(sidebar), f"Tab goes up the sidebar: {sidebar}")


def menu_entry(s, button, *keys):
    """Presses a button that pops up a menu and picks an entry with the keys."""
    s.press(s.find("push button", button))
    time.sleep(0.5)
    s.key(*keys)


def inspect_dialog(s, dialog, title, walk_tabs=True, strict=True):
    """Checks the open dialog is titled, every control in it is named and, unless it holds a
    text editor where Tab is typed, that Tab reaches each with a visible focus ring. Strict,
    the keyboard also starts on a named control and Tab never stops on an unnamed area.
    Returns the names Tab reached."""
    s.check(dialog.name, f"the {title} dialog has no title")
    s.assert_all_named(f"{title} dialog", within=dialog)
    s.screenshot(title.replace(" ", "-"))
    if not walk_tabs:
        return []
    start = s.wait_until(s.focused, f"a focused control in the {title} dialog")
    holders = ("filler", "frame", "panel")
    if strict:
        # The keyboard starts on a control a screen reader can name (or a box of buttons that
        # reports the focus of the one inside it), and Tab stops only on such controls: a
        # dialog has no focus holder of its own.
        s.check(start.getRoleName() == "panel" or (start.name and start.getRoleName() != "filler"),
                f"the {title} dialog opens with the keyboard on {describe(start)}")
        holders = ("panel",)
    stops = s.tab_stops(start, holders=holders)
    s.check(stops, f"Tab reaches nothing else in the {title} dialog")
    return [start.name] + [name for name, _ in stops]

def check_dialog(s, open_it, title, walk_tabs=True, strict=True):
    """Opens a dialog, inspects it as above, then closes it with Escape."""
    open_it()
    dialog = s.wait_until(lambda: s.dialogs() and s.dialogs()[0], f"the {title} dialog")
    inspect_dialog(s, dialog, title, walk_tabs, strict)
    s.key("Escape")
    s.wait_until(lambda: not s.dialogs(), f"Escape to close the {title} dialog")
    # A window manager gives the keyboard back to the main window; the bare display does not.
    s.focus_window()


@flow
def dialogs(s):
    s.service.start()
    s.service.deliver("Venue for the offsite", ANN, "Two venues are free in May.")
    s.launch_signed_in()
    open_row(s, "Venue for the offsite")
    s.focus(s.find("list", "Messages"))
    check_dialog(s, lambda: s.key("ctrl+n"), "new message", walk_tabs=False)
    check_dialog(s, lambda: s.key("ctrl+shift+m"), "move")
    check_dialog(s, lambda: s.key("b"), "snooze")
    check_dialog(s, lambda: s.press(s.find("push button", "Make a rule")), "new rule")
    # "Other language…" is the second entry from the end of the languages menu.
    other_language = lambda: menu_entry(s, "Other languages", "Up", "Up", "Return")
    check_dialog(s, other_language, "languages")
    check_dialog(s, lambda: s.press(s.find("push button", contains="Rules")), "rules")
    choose_language_with_keyboard(s, other_language, "German")


def choose_language_with_keyboard(s, open_it, language):
    """Opens the languages dialog, goes to the language with Tab and chooses it with Return:
    the message is then translated to it, or the service says why it cannot translate into
    it (which languages it has depends on the machine)."""
    open_it()
    s.wait_until(lambda: s.dialogs(), "the languages dialog")
    s.wait_until(s.focused, "a focused control in the languages dialog")
    on_language = lambda: getattr(s.focused(), "name", None) == language
    for _ in range(80):
        if on_language():
            break
        s.key("Tab")
        time.sleep(0.05)
    s.check(on_language(), f"Tab never reaches the {language} row")
    s.screenshot(f"{language}-row-focused")
    s.key("Return")
    s.wait_until(lambda: not s.dialogs(), f"Return on {language} to close the languages dialog")
    s.wait_until(lambda: s.find(contains=f"Translated to {language}") or
                 s.find(contains=f"into {language}"), f"a translation to {language}")
    s.screenshot(f"translated-to-{language}")



DEMO = "demo@tarnwick.test"


def compose_window(s, what):
    return s.wait_until(lambda: s.dialogs() and s.dialogs()[0], what)


def send_from(s, compose):
    """Presses Send and waits for the compose window to close."""
    s.press(s.wait_for("push button", "Send", within=compose))
    s.wait_until(lambda: not s.dialogs(), "the compose window to close after Send")
    s.focus_window()


@flow
def compose_and_send(s):
    s.signed_in_home()
    s.focus(s.find("list", "Messages"))
    s.key("ctrl+n")
    compose = compose_window(s, "the compose window")
    # Typing into To may bring up the contact suggestions under it.
    s.type_into(s.wait_for("text", "To", within=compose), DEMO)
    s.type_into(s.wait_for("text", "Subject", within=compose), "Note to self")
    s.type_into(s.wait_for("text", "Message", within=compose), "Buy stamps.")
    s.assert_all_named("compose window", within=compose)
    s.screenshot("composed")
    send_from(s, compose)
    row = s.wait_until(lambda: s.row("Note to self"), "the sent message in the inbox")
    s.check("unread" in row.name, f"the delivered copy {row.name!r} is not unread")
    s.screenshot("delivered")
    copies = s.wait_until(lambda: len(s.service.synced("Note to self")) == 2 and
                          s.service.synced("Note to self"), "the sent and delivered copies")
    s.check(sorted(copy["folder"] for copy in copies) == ["inbox", "sent"],
            f"the service holds {[copy['folder'] for copy in copies]}")
    s.check(all("Buy stamps." in copy["body"] for copy in copies), "the body was lost")


@flow
def reply(s):
    s.service.start()
    first_id = s.service.deliver("Room for Thursday", ANN, "Is the big room free?",
                                 thread="e2e-reply")
    s.launch_signed_in()
    open_row(s, "Room for Thursday")
    s.focus(s.find("list", "Messages"))
    s.key("ctrl+r")
    compose = compose_window(s, "the reply window")
    subject = s.wait_for("text", "Subject", within=compose)
    s.wait_until(lambda: s.text_of(subject) == "Re: Room for Thursday", "the reply's subject")
    to = s.find("text", "To", within=compose)
    s.check("ann@example.org" in s.text_of(to), f"the reply goes to {s.text_of(to)!r}")
    s.type_into(s.wait_for("text", "Message", within=compose), "Yes, it is free.")
    s.assert_all_named("reply window", within=compose)
    s.screenshot("reply")
    send_from(s, compose)
    thread = s.service.message(first_id)["thread"]
    sent = s.wait_until(lambda: s.service.synced("Re: Room for Thursday"), "the sent reply")
    s.check(sent[0]["folder"] == "sent" and sent[0]["thread"] == thread,
            f"the reply is not in the conversation: {sent[0]}")
    s.check("ann@example.org" in sent[0]["recipients"], f"reply sent to {sent[0]['recipients']}")



def sidebar_entry(s, name):
    """A sidebar button whose name starts with name (the reader's toolbar has some of the
    same words, so the place on screen tells them apart)."""
    left = extents(s.main_window())[0] + 248
    for button in s.find_all("push button", contains=name):
        if button.name.startswith(name) and extents(button)[0] < left:
            return button
    return None


@flow
def archive_folder(s):
    s.service.start()
    message_id = s.service.deliver("Old receipts", BOB, "Three receipts from March.")
    s.launch_signed_in()
    open_row(s, "Old receipts")
    s.focus(s.find("list", "Messages"))
    s.key("e")
    s.wait_until(lambda: s.service.message(message_id) is None, "the service to archive it")
    s.press(s.wait_until(lambda: sidebar_entry(s, "Archive"), "the sidebar's Archive"))
    s.wait_for("label", "Archive")
    open_row(s, "Old receipts")
    s.assert_all_named("archive")
    s.screenshot("archive")
    s.press(s.wait_for("push button", "Move to Inbox"))
    s.wait_until(lambda: s.row("Old receipts") is None, "the message to leave the Archive")
    s.wait_until(lambda: [m for m in s.service.synced("Old receipts") if m["folder"] == "inbox"],
                 "the service to put it back in the inbox")
    s.screenshot("restored")
    s.press(sidebar_entry(s, "All inboxes"))
    s.wait_until(lambda: s.row("Old receipts"), "the message back among the inboxes")



def double_click(accessible):
    x, y, width, height = extents(accessible)
    # No --sync: it waits for the pointer to move, and it is already there after a click.
    subprocess.run(["xdotool", "mousemove", str(x + width // 2), str(y + height // 2), "click",
                    "--repeat", "2", "--delay", "150", "1"], check=True)


def same_program(pid, other):
    try:
        return os.readlink(f"/proc/{pid}/exe") == os.readlink(f"/proc/{other}/exe")
    except OSError:
        return False


def child_window(s):
    """The window of a message window, another process of the app, on the accessibility bus."""
    for app in children(pyatspi.Registry.getDesktop(0)):
        try:
            pid = app.get_process_id()
        except Exception:
            continue
        if pid != s.app_process.pid and same_program(pid, s.app_process.pid):
            for window in children(app):
                if showing(window):
                    return window, pid
    return None


@flow
def message_window(s):
    s.service.start()
    message_id = s.service.deliver("Seating plan", ANN, "Table four is ours.")
    s.launch_signed_in()
    # Opened first, the message shows at once on the double-click's first press, so the
    # second comes well within the double-click time on a busy machine.
    double_click(open_row(s, "Seating plan"))
    window, pid = s.wait_until(lambda: child_window(s), "the message window")
    try:
        s.wait_for("label", "Seating plan", within=window)
        s.assert_all_named("message window", within=window)
        s.screenshot("message-window")
        s.press(s.wait_for("push button", "Flag", within=window))
        s.wait_until(lambda: s.service.message(message_id)["flagged"], "the service to flag it")
        s.wait_until(lambda: "flagged" in (s.row("Seating plan").name or ""),
                     "the main window's row flagged")
        s.screenshot("flagged-from-window")
    finally:
        try:  # a message window may outlive the main window's end
            os.kill(pid, 9)
        except ProcessLookupError:
            pass



@flow
def server_folder(s):
    s.service.start()
    s.service.deliver("Boarding pass", BOB, "Gate 12, seat 4C.")
    s.launch_signed_in()
    s.press(s.wait_for("push button", "Show folders of " + DEMO))
    inbox = s.wait_until(lambda: sidebar_entry(s, "Inbox"), "the mailbox's folders")
    for name in ("Receipts", "Travel"):
        s.check(s.find("push button", contains=name) is not None, f"no {name} folder shown")
    s.wait_for("push button", "Hide folders of " + DEMO)
    s.press(inbox)
    s.wait_for("label", "Inbox")
    s.wait_until(lambda: s.row("Boarding pass"), "the folder's messages from the server")
    s.assert_all_named("server folder")
    s.screenshot("server-folder")



@flow
def add_account(s):
    s.signed_in_home()
    s.press(s.wait_for("push button", "Connect another account"))
    dialog = s.wait_until(lambda: s.dialogs() and s.dialogs()[0], "the add-account window")
    s.check(dialog.name == "Add an email account", f"the window is titled {dialog.name!r}")
    s.assert_all_named("add-account window", within=dialog)
    s.screenshot("add-account")
    s.type_into(s.wait_for("text", "Email address", within=dialog), "pat@example.net")
    s.press(s.wait_for("push button", "Continue", within=dialog))
    password = s.wait_until(lambda: s.find("password text", "Password or app password",
                                           within=dialog), "the password step")
    s.type_into(password, "an-app-password")
    s.press(s.wait_for("push button", "Server settings", within=dialog))
    host = s.wait_for("text", "IMAP server", within=dialog)
    s.wait_until(lambda: s.text_of(host) == "imap.example.net", "the guessed IMAP server")
    s.assert_all_named("add-account password step", within=dialog)
    s.screenshot("password-step")
    s.press(s.wait_for("push button", "Connect", within=dialog))
    s.wait_until(lambda: not s.dialogs(), "the add-account window to close")
    s.focus_window()
    s.wait_until(lambda: s.find("push button", contains="pat@example.net"),
                 "the new mailbox in the sidebar")
    boxes = s.service.api("GET", "bootstrap/")["mailboxes"]
    s.check(any(box.get("address") == "pat@example.net" for box in boxes),
            "the service has no such mailbox")
    s.screenshot("added")


def dialog_named(s, title):
    for dialog in s.dialogs():
        if dialog.name == title:
            return dialog
    return None


def wait_dialog(s, title):
    return s.wait_until(lambda: dialog_named(s, title), f"the {title!r} dialog")


def wait_closed(s, title):
    s.wait_until(lambda: dialog_named(s, title) is None, f"the {title!r} dialog to close")


def check_reached(s, names, wanted, title):
    missing = [name for name in wanted if name not in names]
    s.check(not missing, f"Tab never reaches {missing} in the {title} dialog: {names}")


def mailbox_of(s, address):
    boxes = s.service.api("GET", "bootstrap/")["mailboxes"]
    return next(box for box in boxes if box.get("address") == address)


def button_for(s, name, address, within):
    """One of a list's same-named buttons, told apart by the mailbox its description names."""
    for button in s.find_all("push button", name, within=within):
        try:
            if button.description == address:
                return button
        except Exception:  # redrawn while we looked
            continue
    return None


@flow
def accounts_and_signature(s):
    s.signed_in_home()
    # "Accounts" is the account menu's third entry from the end: Up from the top wraps round.
    s.open_menu(s.find("push button", "Account"), "Up", "Up", "Up", "Return")
    accounts = wait_dialog(s, "Accounts")
    names = inspect_dialog(s, accounts, "accounts")
    check_reached(s, names, ["Signature", "Remove from Tarnwick", "Allow changes",
                             "Add an email account", "Privacy policy", "Close"], "accounts")

    # A mailbox's signature button, from the keyboard, opens its editor over the accounts;
    # Escape leaves it without saving what was typed.
    title = "Signature for " + DEMO
    saved = mailbox_of(s, DEMO).get("signature")
    s.focus(s.wait_until(lambda: button_for(s, "Signature", DEMO, accounts),
                         f"the signature button of {DEMO}"))
    s.key("space")
    editor = wait_dialog(s, title)
    names = inspect_dialog(s, editor, "signature")
    check_reached(s, names, ["Signature", "Cancel", "Save"], "signature")
    s.type_into(s.find("text", "Signature", within=editor), "Not to be kept")
    s.key("Escape")
    wait_closed(s, title)
    s.check(mailbox_of(s, DEMO).get("signature") == saved, "Escape saved the signature")

    # Back in the accounts dialog the keyboard is on the same button, which opens the editor
    # again.
    s.focus_dialog("Accounts")
    s.wait_until(lambda: s.focused_named("Signature"), "the keyboard back on the button")
    s.key("space")
    editor = wait_dialog(s, title)
    s.type_into(s.wait_for("text", "Signature", within=editor), "Demo at Tarnwick")
    s.press(s.find("push button", "Save", within=editor))
    wait_closed(s, title)
    s.wait_until(lambda: mailbox_of(s, DEMO).get("signature") == "Demo at Tarnwick",
                 "the service to keep the signature")
    s.focus_dialog("Accounts")
    s.key("Escape")
    wait_closed(s, "Accounts")
    s.focus_window()

    # A new message from the mailbox carries the signature under where the user types.
    s.key("ctrl+n")
    compose = compose_window(s, "the compose window")
    body = s.wait_for("text", "Message", within=compose)
    s.wait_until(lambda: "-- \nDemo at Tarnwick" in s.text_of(body),
                 "the signature in the new message")
    s.check(not saved or saved not in s.text_of(body), "the new message has the old signature")
    s.screenshot("signed-message")


@flow
def account_groups(s):
    s.signed_in_home()
    # "Edit my groups…" is the last entry of the grouping menu: Up from the top wraps round.
    s.open_menu(s.find(name="Group accounts"), "Up", "Return")
    groups = wait_dialog(s, "Account groups")
    names = inspect_dialog(s, groups, "account groups")
    check_reached(s, names, ["Add to group", "Done"], "account groups")

    # A mailbox's button asks which group; a new one is named in a dialog of its own.
    add = s.find("push button", "Add to group", within=groups)
    address = add.description
    s.focus(add)
    s.key("space")
    choice = wait_dialog(s, address)
    inspect_dialog(s, choice, "group choice")
    s.press(s.wait_for("push button", "New group…", within=choice))
    naming = wait_dialog(s, "New group")
    names = inspect_dialog(s, naming, "new group")
    check_reached(s, names, ["New group", "Cancel", "Create"], "new group")
    s.type_into(s.find("text", "New group", within=naming), "Family")
    s.key("Return")
    wait_closed(s, "New group")
    s.wait_until(lambda: button_for(s, "Family", address, groups),
                 "the mailbox's button to say Family")
    s.wait_until(lambda: mailbox_of(s, address).get("group") == "Family",
                 "the service to keep the group")
    s.focus_dialog("Account groups")
    s.key("Escape")
    wait_closed(s, "Account groups")

    # The sidebar shows the user's groups, the new one among them.
    s.wait_until(lambda: sidebar_entry(s, "Family"), "the new group in the sidebar")
    s.screenshot("grouped")

    # A screen reader hears that the group's heading folds its mailboxes, and whether it is
    # open; pressing it folds the group and says so.
    def folding(expanded):
        heading = sidebar_entry(s, "Family")
        return (heading is not None and has_state(heading, pyatspi.STATE_EXPANDABLE) and
                has_state(heading, pyatspi.STATE_EXPANDED) == expanded)
    s.check(folding(True), "the Family heading is not announced as expandable and expanded")
    s.check(sidebar_entry(s, address) is not None, f"{address} is not under its group")
    s.press(sidebar_entry(s, "Family"))
    s.wait_until(lambda: folding(False), "the Family heading to be announced as collapsed")
    s.wait_until(lambda: sidebar_entry(s, address) is None, "the group's mailbox to be folded")
    s.screenshot("folded")


if __name__ == "__main__":
    sys.exit(run(FLOWS, sys.argv))
