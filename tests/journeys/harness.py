# SPDX-License-Identifier: MIT
"""The program in a real window: a private X server, the accessibility bus, real input.

A journey gets a `Journey`: it starts `velmora`, finds controls in the accessibility
tree by role and name, and drives them with XTest pointer and key events. Every wait
polls the window's state until it holds or the time limit passes.
"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib
from contextlib import contextmanager

import pyatspi
from Xlib import X, XK, display as xdisplay
from Xlib.ext import xtest

DEFAULT_TIMEOUT = 10.0
SCREEN = (1280, 900)


class JourneyFailure(AssertionError):
    pass


def poll(predicate, timeout=DEFAULT_TIMEOUT, what="the window's state", interval=0.05):
    """Answers predicate()'s first truthy value; fails naming `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = predicate()
            if value:
                return value
        except (JourneyFailure, GLib_Error()) as error:
            last_error = error
        if time.monotonic() > deadline:
            detail = f" ({last_error})" if last_error else ""
            raise JourneyFailure(f"waited {timeout:.0f} s for {what}{detail}")
        time.sleep(interval)


def GLib_Error():
    from gi.repository import GLib
    return GLib.Error


# ---- accessible objects --------------------------------------------------------------

def role_name(acc):
    return acc.getRoleName()


def states(acc):
    return acc.getState()


def has_state(acc, state):
    return states(acc).contains(state)


def showing(acc):
    s = states(acc)
    return s.contains(pyatspi.STATE_SHOWING) and s.contains(pyatspi.STATE_VISIBLE)


def vanished(acc):
    """True once the object is hidden or gone from the tree."""
    try:
        return not showing(acc)
    except GLib_Error():
        return True


class NoArea:
    x = y = width = height = 0


def interface(acc, query):
    """One of the object's interfaces, or None. Qt offers fewer interfaces for a hidden item
    and the client caches an object's interfaces, so a miss clears the cache and asks again."""
    for _ in range(2):
        try:
            return query(acc)
        except NotImplementedError:
            acc.clear_cache()
    return None


def extents(acc):
    component = interface(acc, lambda a: a.queryComponent())
    return component.getExtents(pyatspi.DESKTOP_COORDS) if component else NoArea()


def children(acc):
    try:
        return [c for c in acc if c is not None]
    except GLib_Error():
        return []


def walk(acc, only_showing=True):
    """Every descendant of acc (depth first); hidden branches are skipped."""
    for child in children(acc):
        try:
            if only_showing and not showing(child):
                continue
        except GLib_Error():
            continue
        yield child
        yield from walk(child, only_showing)


def text_of(acc):
    """What a control shows: its name, or its text for fields."""
    text = interface(acc, lambda a: a.queryText())
    shown = text.getText(0, text.characterCount) if text else ""
    return shown or acc.name or ""


def value_of(acc):
    return interface(acc, lambda a: a.queryValue()).currentValue


def look_difference(look, other):
    """The largest difference of one colour channel between two looks of a control (0-255). The
    same look drawn at another sub-pixel offset differs by a level or two where text is smoothed."""
    if len(look) != len(other):
        return 255
    return max(abs(a - b) for a, b in zip(look, other))


def _matches(acc, role, name):
    if role is not None and role_name(acc) != role:
        return False
    if name is None:
        return True
    if isinstance(name, re.Pattern):
        return bool(name.search(acc.name or ""))
    return acc.name == name


def dump_tree(acc, out, depth=0):
    try:
        ext = extents(acc)
        state_names = sorted(pyatspi.stateToString(s) for s in states(acc).getStates())
        out.write(f"{'  ' * depth}[{role_name(acc)}] {acc.name!r} "
                  f"({ext.x},{ext.y} {ext.width}x{ext.height}) {' '.join(state_names)}\n")
    except GLib_Error() as error:
        out.write(f"{'  ' * depth}<gone: {error}>\n")
        return
    for child in children(acc):
        dump_tree(child, out, depth + 1)


# ---- the X server and input ----------------------------------------------------------

class Screen:
    """A private Xvfb on a free display number, with XTest input and screenshots."""

    def __init__(self, size=SCREEN):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise JourneyFailure("Xvfb did not start")
        self.name = f":{number}"
        self.display = xdisplay.Display(self.name)
        self.root = self.display.screen().root
        self.size = size

    def close(self):
        self.display.close()
        stop(self.process)

    # Pointer
    def move(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=int(x), y=int(y))
        self.display.sync()

    def click(self, x, y, button=1, count=1):
        self.move(x, y)
        for _ in range(count):
            xtest.fake_input(self.display, X.ButtonPress, button)
            xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    # Keyboard
    def _keycode(self, keysym_name):
        keysym = XK.string_to_keysym(keysym_name)
        if keysym == 0:
            raise JourneyFailure(f"no key {keysym_name}")
        return self.display.keysym_to_keycode(keysym)

    def key(self, combo):
        """A key with modifiers, e.g. 'Tab', 'shift+Tab', 'ctrl+a', 'Return'."""
        *mods, last = combo.split("+")
        codes = [self._keycode({"ctrl": "Control_L", "shift": "Shift_L", "alt": "Alt_L"}[m])
                 for m in mods] + [self._keycode(last)]
        for code in codes:
            xtest.fake_input(self.display, X.KeyPress, code)
        for code in reversed(codes):
            xtest.fake_input(self.display, X.KeyRelease, code)
        self.display.sync()

    def type(self, text):
        names = {" ": "space", ".": "period", ",": "comma", "-": "minus", "/": "slash",
                 "_": "underscore", ":": "colon"}
        for ch in text:
            name = names.get(ch, ch)
            shifted = ch.isupper() or ch in "_:"
            self.key(("shift+" if shifted else "") + name)

    def focus_window_of(self, pid):
        """Gives the keyboard to the process's mapped top-level window, as a window manager does
        (without one, keys go to the window under the pointer)."""
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        for window in self.root.query_tree().children:
            prop = window.get_full_property(pid_atom, X.AnyPropertyType)
            if prop and prop.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                window.set_input_focus(X.RevertToPointerRoot, X.CurrentTime)
                self.display.sync()
                return True
        return False

    def resize_window_of(self, pid, width, height):
        for window in self.root.query_tree().children:
            prop = window.get_full_property(self.display.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
            if prop and prop.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                window.configure(width=width, height=height)
                self.display.sync()
                return True
        return False

    def pixels(self, x, y, width, height):
        return self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def screenshot(self, path, box=None):
        x, y, width, height = box or (0, 0, *self.size)
        image = self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = image.data
        rows = []
        for y in range(height):
            line = data[y * width * 4:(y + 1) * width * 4]
            rgb = bytearray(width * 3)
            rgb[0::3] = line[2::4]
            rgb[1::3] = line[1::4]
            rgb[2::3] = line[0::4]
            rows.append(b"\0" + bytes(rgb))
        write_png(path, width, height, b"".join(rows))


def write_png(path, width, height, raw):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def stop(process, grace=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


# ---- the journey ---------------------------------------------------------------------

class Journey:
    """One run of the program: its folders, its window and the steps taken in it."""

    def __init__(self, name, app, tools_dir, out_dir, verbose=False):
        self.name = name
        self.app_path = app
        self.tools_dir = tools_dir
        self.out_dir = out_dir
        self.verbose = verbose
        self.home = tempfile.mkdtemp(prefix=f"journey-{name}-")
        self.runtime = os.path.join(self.home, "run")
        os.makedirs(self.runtime, mode=0o700)
        # The program starts here; dialogs that open in it show the wrong folder.
        self.workdir = os.path.join(self.home, "work")
        os.makedirs(self.workdir)
        self.screen = Screen()
        os.environ["DISPLAY"] = self.screen.name
        # Starts the accessibility bus and its registry before the program looks for them.
        try:
            poll(lambda: pyatspi.Registry.getDesktop(0) is not None, what="the accessibility registry")
        except JourneyFailure:
            self.screen.close()
            raise
        self.log_path = os.path.join(out_dir, f"{name}-velmora.log")
        open(self.log_path, "w").close()
        self.process = None
        self.app = None
        self.window = None
        self.helpers = []
        self.current_step = "start"
        self.failures = []
        self.started = time.monotonic()

    # Processes
    def env(self, lang="en"):
        env = dict(os.environ)
        env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "DISPLAY": self.screen.name,
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "1",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_LOGGING_RULES": "qt.bluetooth*=false;qt.accessibility*=false",
            "LANG": {"en": "en_US.UTF-8", "uk": "uk_UA.UTF-8", "ru": "ru_RU.UTF-8"}[lang],
            "LANGUAGE": lang,
            "LC_ALL": "",
        })
        return env

    def launch(self, *args, lang="en"):
        """Starts velmora with args and waits for its window in the accessibility tree."""
        log = open(self.log_path, "a")
        self.process = subprocess.Popen([self.app_path, *args], env=self.env(lang),
                                        stdout=log, stderr=subprocess.STDOUT, cwd=self.workdir)
        pid = self.process.pid

        def find_app():
            if self.process.poll() is not None:
                raise JourneyFailure(f"velmora ended with status {self.process.returncode}")
            # The client learns of new applications from events this loop does not run: ask again.
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.clear_cache()
            for app in children(desktop):
                try:
                    if app.get_process_id() == pid:
                        return app
                except GLib_Error():
                    continue
            return None
        self.app = poll(find_app, 20, "velmora's application in the accessibility tree")
        self.window = poll(lambda: next((w for w in children(self.app) if role_name(w) == "frame"), None),
                           20, "velmora's window")
        poll(lambda: extents(self.window).width > 0 and any(True for _ in walk(self.window)),
             20, "the window's controls")
        self.refocus()
        return self.window

    def start_helper(self, *argv, ready=None):
        """A tool next to velmora (velmora-fwserve, velmora-vgsim); answers its process and first output line."""
        process = subprocess.Popen([os.path.join(self.tools_dir, argv[0]), *argv[1:]],
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   env=self.env())
        self.helpers.append(process)
        line = process.stdout.readline().strip()
        if ready and not re.search(ready, line):
            raise JourneyFailure(f"{argv[0]} did not start: {line}")
        return process, line

    def resize(self, width, height):
        """Resizes the window as a person drags its edge; waits until the program follows."""
        poll(lambda: self.screen.resize_window_of(self.process.pid, width, height), what="the window to resize")
        poll(lambda: extents(self.window).width == width, what=f"the window to be {width} px wide")

    def close_app(self):
        """Ends velmora as the desktop does (SIGTERM) and waits for it."""
        stop(self.process)
        self.process = self.app = self.window = None

    def close(self):
        for process in [self.process, *self.helpers]:
            if process:
                stop(process)
        self.screen.close()
        shutil.rmtree(self.home, ignore_errors=True)

    # Steps and failure evidence
    @contextmanager
    def step(self, title):
        self.current_step = title
        if self.verbose:
            print(f"  {time.monotonic() - self.started:6.1f}s  {title}", flush=True)
        yield

    def save_evidence(self, tag="fail"):
        base = os.path.join(self.out_dir, f"{self.name}-{tag}")
        try:
            self.screen.screenshot(base + ".png")
        except Exception as error:  # evidence is best effort; the failure itself is reported
            print(f"screenshot failed: {error}", file=sys.stderr)
        try:
            with open(base + "-tree.txt", "w") as out:
                if self.app is not None:
                    dump_tree(self.app, out)
        except Exception as error:
            print(f"tree dump failed: {error}", file=sys.stderr)
        return base

    # Finding controls
    def find_all(self, role=None, name=None, within=None):
        """The showing, laid-out controls with that role and name (a control without an area
        on screen is not one a person can see or click yet)."""
        return [a for a in walk(within or self.app) if _matches(a, role, name) and extents(a).width > 0]

    def find(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT):
        """The first showing control with that role and name, waited for."""
        what = f"a showing {role or 'control'} named {name.pattern if isinstance(name, re.Pattern) else name!r}"
        return poll(lambda: next(iter(self.find_all(role, name, within)), None), timeout, what)

    def laid_out(self, role, name, within=None):
        """Every control with that role and name that has an area, in view or scrolled off (Qt
        marks a scrolled-off control neither visible nor showing; a hidden one has no area)."""
        return [a for a in walk(within or self.window, only_showing=False)
                if _matches(a, role, name) and extents(a).width > 0]

    def reveal(self, role, name, within=None, timeout=DEFAULT_TIMEOUT):
        """A control further down (or up) the page, scrolled into view with the mouse wheel."""
        acc = poll(lambda: next(iter(self.laid_out(role, name, within)), None), timeout,
                   f"a {role} named {name!r} on the page")
        return self.scroll_into_view(acc, timeout)

    def scroll_into_view(self, acc, timeout=DEFAULT_TIMEOUT):
        frame = extents(self.window)
        last = [None]

        def in_view():
            ext = extents(acc)
            box = (ext.x, ext.y, ext.width, ext.height)
            if showing(acc) and ext.height > 0 and frame.y <= ext.y and ext.y + ext.height <= frame.y + frame.height:
                settled, last[0] = box == last[0], box  # the page may still be gliding
                return acc if settled else None
            below = ext.height == 0 or ext.y + ext.height > frame.y + frame.height
            x = ext.x + ext.width // 2 if ext.width else frame.x + frame.width // 2
            self.screen.move(x, frame.y + frame.height // 2)
            self.screen.click(x, frame.y + frame.height // 2, button=5 if below else 4)
            return None
        return poll(in_view, timeout, f"{role_name(acc)} {acc.name!r} to scroll into view")

    def gone(self, role=None, name=None, within=None, timeout=DEFAULT_TIMEOUT):
        what = f"{role or 'control'} {name if not isinstance(name, re.Pattern) else name.pattern!r} to go"
        poll(lambda: not self.find_all(role, name, within), timeout, what)

    def shows_text(self, pattern, within=None):
        """The first showing label or control whose name or text matches pattern."""
        regex = re.compile(pattern) if isinstance(pattern, str) else pattern
        for acc in walk(within or self.app):
            if regex.search(acc.name or ""):
                return acc
        return None

    def wait_text(self, pattern, within=None, timeout=DEFAULT_TIMEOUT):
        return poll(lambda: self.shows_text(pattern, within), timeout, f"text matching {pattern!r}")

    def wait_idle(self, timeout=DEFAULT_TIMEOUT):
        """Waits until two walks of the window a moment apart find the same controls."""
        def snapshot():
            return [(role_name(a), a.name) for a in walk(self.window)]
        previous = [snapshot()]

        def same():
            now = snapshot()
            stable, previous[0] = now == previous[0], now
            return stable
        poll(same, timeout, "the window to settle", interval=0.2)

    def focused(self):
        """The control that holds the keyboard: the innermost focused object (the scopes that
        contain it report the focus too)."""
        found = None
        for acc in walk(self.app):
            if has_state(acc, pyatspi.STATE_FOCUSED):
                found = acc
        return found

    # Input
    def centre(self, acc):
        """The control's centre once it has an area on screen (laid out)."""
        ext = poll(lambda: (e := extents(acc)).width > 0 and e.height > 0 and e,
                   what=f"{role_name(acc)} {acc.name!r} to have an area on screen")
        return ext.x + ext.width // 2, ext.y + ext.height // 2

    def click(self, acc, button=1, count=1, at=None):
        """A real click at the control's centre (or at `at`, a fraction of its box)."""
        if at is None:
            x, y = self.centre(acc)
        else:
            ext = extents(acc)
            x, y = ext.x + int(ext.width * at[0]), ext.y + int(ext.height * at[1])
        self.screen.click(x, y, button, count)

    def press(self, role, name, within=None, timeout=DEFAULT_TIMEOUT):
        """Waits for an enabled control and clicks it."""
        acc = poll(lambda: next((a for a in self.find_all(role, name, within)
                                 if has_state(a, pyatspi.STATE_ENABLED)), None),
                   timeout, f"an enabled {role} named {name!r}")
        self.click(acc)
        return acc

    def key(self, combo, times=1):
        for _ in range(times):
            self.screen.key(combo)

    def type(self, text):
        self.screen.type(text)

    def look(self, acc, tag=None):
        """The control's pixels as drawn, with the pointer moved off the control first (to the
        window's corner, which keeps the keyboard without a window manager); with a tag, also
        saved as NAME-TAG.png beside the output."""
        frame = extents(self.window)
        self.screen.move(frame.x + 2, frame.y + frame.height - 2)
        ext = extents(acc)
        if tag:
            self.screen.screenshot(os.path.join(self.out_dir, f"{self.name}-{tag}.png"),
                                   (ext.x, ext.y, ext.width, ext.height))

        def settled():
            first = self.screen.pixels(ext.x, ext.y, ext.width, ext.height)
            time.sleep(0.1)  # two samples a frame apart: the look has settled when they agree
            return first if first == self.screen.pixels(ext.x, ext.y, ext.width, ext.height) else None
        return poll(settled, what="the control to stop changing")

    def choose_in_file_dialog(self, dialog, path):
        """Types a full path into a file dialog's name field and accepts it with its default
        button (pressed again while a completion list took the click)."""
        field = self.find("text", re.compile("^(File name|Directory)"), within=dialog)
        self.click(field)
        poll(lambda: has_state(field, pyatspi.STATE_FOCUSED), what="the file name field's focus")
        self.key("ctrl+a")
        self.type(path)
        poll(lambda: text_of(field) == path, what="the typed path in the file dialog")
        accept = next(a for a in walk(dialog) if role_name(a) == "push button"
                      and has_state(a, pyatspi.STATE_IS_DEFAULT))

        def accepted():
            if vanished(dialog):
                return True
            self.click(accept)
            return False
        poll(accepted, what="the file dialog to accept the path", interval=0.5)
        self.refocus()

    def refocus(self):
        """After a separate dialog window closes, gives the keyboard back to the main window as a
        window manager would; which control then holds the focus is the program's choice."""
        poll(lambda: self.screen.focus_window_of(self.process.pid), what="velmora's window to take the keyboard")

    def check(self, condition, message):
        """A check the journey can go on after: the failure is kept, with its evidence, and
        fails the journey at its end."""
        if not condition:
            tag = f"check{len(self.failures) + 1}"
            self.failures.append(f"{self.current_step}: {message}")
            print(f"CHECK FAILED at step: {self.current_step}\n  {message}", flush=True)
            self.save_evidence(tag)
        return condition

    def expect(self, condition, message):
        if not condition:
            raise JourneyFailure(message)
