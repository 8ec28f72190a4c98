"""The real program on a private X server with an XEmbed tray host (trayer), and against a
stand-in StatusNotifierItem watcher on a private session bus; NetworkManager is python3-dbusmock
on a private system bus. Usage: tray_test.py PROGRAM [unittest args]."""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM = None

NM = "org.freedesktop.NetworkManager"
NM_PATH = "/org/freedesktop/NetworkManager"
MOCK = "org.freedesktop.DBus.Mock"

_libc = ctypes.CDLL("libc.so.6", use_errno=True)


def _die_with_test():
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: no stray servers when the test dies


def start(args, **kw):
    kw.setdefault("stdout", subprocess.DEVNULL)
    kw.setdefault("stderr", subprocess.DEVNULL)
    return subprocess.Popen(args, preexec_fn=_die_with_test, **kw)


def stop(p):
    if p and p.poll() is None:
        p.send_signal(signal.SIGCONT)
        p.terminate()
        try:
            p.wait(3)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait(3)
    if p and p.stdout:
        p.stdout.close()


def wait_for(holds, seconds=5.0):
    deadline = time.monotonic() + seconds
    while True:
        value = holds()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(0.05)


def private_bus():
    p = start(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
              stdout=subprocess.PIPE, text=True)
    return p, p.stdout.readline().strip()


class NetworkManagerMock:
    """python3-dbusmock's networkmanager template with one device, as the program's own tests
    use it."""

    def __init__(self):
        self.bus_process, self.address = private_bus()
        env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.service = start(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template",
                              "networkmanager"], env=env)
        self.bus = dbus.bus.BusConnection(self.address)
        assert wait_for(lambda: self.bus.name_has_owner(NM), 10), "mock did not start"
        self.main = dbus.Interface(self.bus.get_object(NM, "/org/freedesktop"), MOCK)
        self.manager = dbus.Interface(self.bus.get_object(NM, NM_PATH), MOCK)
        self.main.AddEthernetDevice("mock_Ethernet1", "eth0", 100)
        self.settings = dbus.Interface(self.bus.get_object(NM, NM_PATH + "/Settings"),
                                       NM + ".Settings")

    def add_profile(self, name):
        return self.settings.AddConnection(dbus.Dictionary({
            "connection": dbus.Dictionary({"id": name, "type": "gsm",
                                           "timestamp": dbus.UInt64(int(name))}, signature="sv"),
        }, signature="sa{sv}"))

    def add_dial_up(self, name, state=2):
        return self.main.AddActiveConnection([], self.add_profile(name), "/", name,
                                             dbus.UInt32(state))

    def calls(self, method):
        return [[str(a) for a in call[1]] for call in self.manager.GetMethodCalls(method)]

    def close(self):
        self.bus.close()
        stop(self.service)
        stop(self.bus_process)


class Desktop:
    """Xvfb, openbox and, when asked, the XEmbed tray host."""

    def __init__(self, tray_host=True):
        read, write = os.pipe()
        self.xvfb = start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                           "-nolisten", "tcp"], pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as f:
            self.display = ":" + f.readline().strip()
        self.env = dict(os.environ, DISPLAY=self.display)
        self.env.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.openbox = start(["openbox", "--sm-disable"], env=self.env)
        self.trayer = self.start_tray_host() if tray_host else None
        assert wait_for(lambda: self.xdotool("search", "--class", "Openbox|trayer")), \
            "no window manager"

    def start_tray_host(self):
        return start(["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                      "--height", "24", "--transparent", "false"], env=self.env)

    def restart_tray_host(self):
        stop(self.trayer)
        self.trayer = self.start_tray_host()

    def xdotool(self, *args):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True)
        return r.stdout.split() if r.returncode == 0 else []

    def geometry(self, window):
        r = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=self.env,
                           capture_output=True, text=True)
        g = dict(line.split("=") for line in r.stdout.split())
        return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])

    def program_windows(self):
        return [(w, self.geometry(w))
                for w in self.xdotool("search", "--onlyvisible", "--classname", "varnel")]

    def screenshot(self, path):
        subprocess.run(["import", "-window", "root", path], env=self.env, check=True)

    def close(self):
        for p in (self.trayer, self.openbox, self.xvfb):
            stop(p)


class Program:
    def __init__(self, desktop, nm, session_bus=None):
        self.home = tempfile.mkdtemp(prefix="varnel-e2e-")
        run = os.path.join(self.home, "run")
        os.mkdir(run, 0o700)
        env = dict(desktop.env, HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_RUNTIME_DIR=run, DBUS_SYSTEM_BUS_ADDRESS=nm.address)
        env.pop("QT_QPA_PLATFORM", None)
        if session_bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = session_bus
        self.process = start([PROGRAM], env=env, stderr=None)

    def close(self):
        stop(self.process)
        shutil.rmtree(self.home, ignore_errors=True)


class XEmbedTray(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.nm = NetworkManagerMock()
        self.addCleanup(self.nm.close)
        self.program = Program(self.desktop, self.nm)
        self.addCleanup(self.program.close)
        self.icon = wait_for(self.find_icon)
        self.assertTrue(self.icon, "no tray icon embedded")

    def find_icon(self):
        # The icon is the program's one small window; it sits in the tray at the bottom right.
        for w, (x, y, width, height) in self.desktop.program_windows():
            if width <= 32 and height <= 32 and y > 700:
                return w, x + width // 2, y + height // 2
        return None

    def press_icon(self, button):
        _, x, y = self.icon
        self.desktop.xdotool("mousemove", str(x), str(y), "click", str(button))

    def open_menu(self):
        before = {w for w, _ in self.desktop.program_windows()}
        self.press_icon(3)
        menu = wait_for(lambda: [w for w, g in self.desktop.program_windows()
                                 if w not in before and g[2] > 32])
        self.assertTrue(menu, "the menu did not open")
        return menu[0]

    def keys(self, *keys):
        self.desktop.xdotool("key", "--delay", "30", *keys)

    def menu_closed(self, menu):
        return wait_for(lambda: menu not in {w for w, _ in self.desktop.program_windows()})

    def monitor_window(self):
        return self.desktop.xdotool("search", "--onlyvisible", "--name", "^Varnel Version 1.0$")

    def assert_monitor_in_front(self):
        shown = wait_for(self.monitor_window)
        self.assertTrue(shown, "the monitor window is not shown")
        self.assertTrue(wait_for(lambda: self.desktop.xdotool("getactivewindow") == shown))
        state = subprocess.run(["xprop", "-id", shown[0], "_NET_WM_STATE"], env=self.desktop.env,
                               capture_output=True, text=True).stdout
        self.assertIn("_NET_WM_STATE_ABOVE", state)
        return shown[0]

    def test_left_press_shows_the_monitor_in_front(self):
        self.assertEqual(self.monitor_window(), [])
        self.press_icon(1)
        self.assert_monitor_in_front()

    def test_show_monitor_entry_does_what_a_left_press_does(self):
        menu = self.open_menu()
        self.keys("o")
        self.assertTrue(self.menu_closed(menu))
        self.assert_monitor_in_front()

    def test_about_entry_opens_the_about_box_and_no_menu_opens_over_it(self):
        menu = self.open_menu()
        self.keys("a")
        self.assertTrue(self.menu_closed(menu))
        about = wait_for(lambda: self.desktop.xdotool("search", "--onlyvisible", "--name",
                                                      "のバージョン情報$"))
        self.assertTrue(about, "no About box")
        before = {w for w, _ in self.desktop.program_windows()}
        self.press_icon(3)
        time.sleep(0.5)
        self.assertEqual({w for w, _ in self.desktop.program_windows()} - before, set())

    def test_right_press_in_the_monitor_window_opens_no_menu(self):
        self.press_icon(1)
        window = self.assert_monitor_in_front()
        _, _, _, height = self.desktop.geometry(window)
        before = set(self.desktop.xdotool("search", "--onlyvisible", "--name", ""))
        # Left of the buttons, clear of every control (relative to the window: the absolute
        # geometry of a reparented window is off by its frame).
        self.desktop.xdotool("mousemove", "--window", window, "10", str(height - 15), "click", "3")
        time.sleep(0.5)
        # No window at all: neither a menu of the program nor one of the window manager.
        self.assertEqual(set(self.desktop.xdotool("search", "--onlyvisible", "--name", "")) - before,
                         set())

    def test_no_line_hang_up_is_grayed_and_connect_asks_for_the_connection(self):
        profile = self.nm.add_profile("7")
        menu = self.open_menu()
        self.keys("h")  # grayed: the menu stays open and nothing is asked
        time.sleep(0.3)
        self.assertIn(menu, {w for w, _ in self.desktop.program_windows()})
        # Keyboard order over the usable entries: open, settings, about, connect, exit.
        self.keys("Down", "Down", "Down", "Down", "Return")
        self.assertTrue(self.menu_closed(menu))
        self.assertTrue(wait_for(lambda: self.nm.calls("ActivateConnection")))
        self.assertEqual(self.nm.calls("ActivateConnection"), [[str(profile), "/", "/"]])
        self.assertEqual(self.nm.calls("DeactivateConnection"), [])

    def test_line_up_connect_is_grayed_and_hang_up_ends_the_oldest_connection(self):
        first = self.nm.add_dial_up("1")
        self.nm.add_dial_up("2")
        time.sleep(0.6)  # the watcher polls every 200 ms
        menu = self.open_menu()
        self.keys("d")  # grayed
        time.sleep(0.3)
        self.assertIn(menu, {w for w, _ in self.desktop.program_windows()})
        self.keys("Down", "Down", "Down", "Down", "Return")
        self.assertTrue(self.menu_closed(menu))
        self.assertTrue(wait_for(lambda: self.nm.calls("DeactivateConnection")))
        self.assertEqual(self.nm.calls("DeactivateConnection"), [[str(first)]])
        self.assertEqual(self.nm.calls("ActivateConnection"), [])

    def test_icon_comes_back_when_the_tray_restarts(self):
        old = self.icon[0]
        self.desktop.restart_tray_host()
        # Qt embeds a new window in the new tray.
        self.icon = wait_for(lambda: (icon := self.find_icon()) and icon[0] != old and icon)
        self.assertTrue(self.icon, "the icon did not come back")
        menu = self.open_menu()
        self.keys("Escape")
        self.assertTrue(self.menu_closed(menu))

    def test_menu_closed_without_a_choice_sends_nothing(self):
        menu = self.open_menu()
        self.keys("Escape")
        self.assertTrue(self.menu_closed(menu))
        time.sleep(0.3)
        self.assertEqual(self.nm.calls("ActivateConnection"), [])
        self.assertEqual(self.nm.calls("DeactivateConnection"), [])


WATCHER = "org.kde.StatusNotifierWatcher"
DBUSMENU = "com.canonical.dbusmenu"


class StatusNotifierTray(unittest.TestCase):
    """A desktop whose panel speaks StatusNotifierItem: a stand-in watcher that says a host is
    registered, and no XEmbed tray."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop(tray_host=False)

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.nm = NetworkManagerMock()
        self.addCleanup(self.nm.close)
        bus_process, self.address = private_bus()
        self.addCleanup(stop, bus_process)
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.addCleanup(stop, start(["/usr/bin/python3", "-m", "dbusmock", "--session", WATCHER,
                                     "/StatusNotifierWatcher", WATCHER], env=env))
        self.bus = dbus.bus.BusConnection(self.address)
        self.addCleanup(self.bus.close)
        self.assertTrue(wait_for(lambda: self.bus.name_has_owner(WATCHER), 10))
        watcher = dbus.Interface(self.bus.get_object(WATCHER, "/StatusNotifierWatcher"), MOCK)
        watcher.AddProperty(WATCHER, "IsStatusNotifierHostRegistered", True)
        watcher.AddProperty(WATCHER, "ProtocolVersion", dbus.Int32(0))
        watcher.AddMethod(WATCHER, "RegisterStatusNotifierItem", "s", "", "")
        self.program = Program(self.desktop, self.nm, session_bus=self.address)
        self.addCleanup(self.program.close)
        registered = wait_for(lambda: watcher.GetMethodCalls("RegisterStatusNotifierItem"))
        self.assertTrue(registered, "the item did not register with the watcher")
        self.service = str(registered[0][1][0])
        self.item = self.bus.get_object(self.service, "/StatusNotifierItem")
        menu_path = self.item.Get("org.kde.StatusNotifierItem", "Menu",
                                  dbus_interface=dbus.PROPERTIES_IFACE)
        self.menu = dbus.Interface(self.bus.get_object(self.service, menu_path), DBUSMENU)

    def open_menu(self):
        """What a panel does: announce the opening, then read the layout."""
        self.menu.AboutToShow(0)
        _, (_, _, children) = self.menu.GetLayout(0, -1, [])
        return [(int(id_), str(props.get("label", "")), str(props.get("type", "standard")),
                 bool(props.get("enabled", True))) for id_, props, _ in children]

    def test_activate_opens_the_monitor_window(self):
        self.item.Activate(0, 0, dbus_interface="org.kde.StatusNotifierItem")
        self.assertTrue(wait_for(lambda: self.desktop.xdotool(
            "search", "--onlyvisible", "--name", "^Varnel Version 1.0$")))

    def test_item_registers_with_its_tip(self):
        tip = self.item.Get("org.kde.StatusNotifierItem", "ToolTip",
                            dbus_interface=dbus.PROPERTIES_IFACE)
        self.assertEqual(str(tip[2]), "Varnel")

    def test_exported_menu_holds_the_entries_grayed_when_it_opens(self):
        def entries(layout):
            return [(label, kind, enabled) if kind != "separator" else "-"
                    for _, label, kind, enabled in layout]

        separator = "-"
        self.assertEqual(entries(self.open_menu()), [
            ("モニタを開く(_O)", "standard", True), separator,
            ("設定(_S)", "standard", True), separator,
            ("バージョン情報(_A)", "standard", True), separator,
            ("接続(_D)", "standard", True), ("切断(_H)", "standard", False), separator,
            ("終了(_X)", "standard", True)])

        first = self.nm.add_dial_up("1")
        self.nm.add_dial_up("2")
        time.sleep(0.6)  # the watcher polls every 200 ms
        layout = self.open_menu()
        self.assertEqual([e[3] for e in layout if e[2] != "separator"],
                         [True, True, True, False, True, True])

        hang_up = layout[7][0]
        self.menu.Event(hang_up, "clicked", dbus.String("", variant_level=1), dbus.UInt32(0))
        self.assertTrue(wait_for(lambda: self.nm.calls("DeactivateConnection")))
        self.assertEqual(self.nm.calls("DeactivateConnection"), [[str(first)]])


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main()
