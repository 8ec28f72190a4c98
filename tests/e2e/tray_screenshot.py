"""Takes the README's picture of the tray menu: the program on the test desktop with a line up on
the NetworkManager stand-in, its menu opened from the icon. Usage: tray_screenshot.py PROGRAM
OUT.png"""

import subprocess
import sys
import time

import tray_test
from tray_test import Desktop, NetworkManagerMock, Program, wait_for


def main(program, out):
    tray_test.PROGRAM = program
    desktop = Desktop()
    nm = NetworkManagerMock()
    prog = Program(desktop, nm)
    try:
        icons = lambda: [(w, g) for w, g in desktop.program_windows() if g[2] <= 32 and g[1] > 700]
        icon = wait_for(icons)
        assert icon, "no tray icon"
        nm.add_dial_up("1")
        time.sleep(0.6)
        _, (x, y, width, height) = icon[0]
        desktop.xdotool("mousemove", str(x + width // 2), str(y + height // 2), "click", "3")
        menu = wait_for(lambda: [g for w, g in desktop.program_windows() if g[2] > 32])
        assert menu, "no menu"
        time.sleep(0.3)  # let it paint
        mx, my, mw, mh = menu[0]
        # The menu and the icon below it, with a margin.
        left, top = min(mx, x) - 16, min(my, y) - 16
        right, bottom = max(mx + mw, x + width) + 16, max(my + mh, y + height)
        left, top = max(left, 0), max(top, 0)
        shot = out + ".full.png"
        desktop.screenshot(shot)
        subprocess.run(["convert", shot, "-crop", f"{right - left}x{bottom - top}+{left}+{top}",
                        "+repage", out], check=True)
        subprocess.run(["rm", "-f", shot], check=True)
    finally:
        prog.close()
        nm.close()
        desktop.close()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
