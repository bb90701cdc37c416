"""A run paced by a slow or stalled plotter: the picture and the status line keep up, and a key,
typed in the terminal or pressed in the window, ends the run at once, also while a line waits
for a device that takes nothing."""
import fcntl
import os
import re
import shutil
import tempfile
import termios
import threading
import time
import tty
import unittest

from harness import Pty, XvfbTestCase, find_window, plain_env, press_key

HELD = re.compile(rb"Held:\s+(\d+)")
F_SETPIPE_SZ = 1031


class Plotter:
    """A plotter at ./LPT1 that takes `rate` bytes a second (0: nothing at all), as a FIFO or as
    a serial line (a pseudo-terminal, linked); for the first `fast` seconds it takes all it is
    sent, so that the aggregate reaches the launch ring and every particle sticks at once."""

    def __init__(self, kind, rate, fast=0.0):
        self.folder = tempfile.mkdtemp(prefix="mirvane-slow-")
        port = os.path.join(self.folder, "LPT1")
        if kind == "fifo":
            os.mkfifo(port)
            self.reader = os.open(port, os.O_RDONLY | os.O_NONBLOCK)
            fcntl.fcntl(self.reader, F_SETPIPE_SZ, 4096)
            self.keep = []
        else:
            self.reader, slave = os.openpty()
            tty.setraw(slave, termios.TCSANOW)  # bytes as sent: no CR added before LF
            os.set_blocking(self.reader, False)
            os.symlink(os.ttyname(slave), port)
            self.keep = [slave]
        self.rate = rate
        self.fast_until = time.monotonic() + fast
        self.taken = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.read_slowly, daemon=True)
        self.thread.start()

    def read_slowly(self):
        while not self.stop.is_set():
            fast = time.monotonic() < self.fast_until
            self.stop.wait(0.001 if fast else 0.1)
            if self.rate == 0 and not fast:
                continue
            try:
                self.taken += len(os.read(self.reader, 65536 if fast else max(1, self.rate // 10)))
            except (BlockingIOError, OSError):
                pass

    def close(self):
        self.stop.set()
        self.thread.join()
        for fd in [self.reader] + self.keep:
            os.close(fd)
        shutil.rmtree(self.folder, ignore_errors=True)


def held_values(output):
    return {int(n) for n in HELD.findall(output)}


class InTheTerminal(unittest.TestCase):
    """No display: the braille picture, the plotter a FIFO or a serial line read slowly."""

    def start(self, kind, rate, fast=0.0):
        plotter = Plotter(kind, rate, fast)
        self.addCleanup(plotter.close)
        run = Pty(plain_env(), cwd=plotter.folder)
        self.addCleanup(run.close)
        run.read_until(b"Plotter (Y/N)")
        run.send(b"y\r")
        run.read_until(b"Held:")
        return run, plotter

    def test_the_status_line_keeps_up_with_a_slow_plotter(self):
        # A fast start, then the plotter sets the pace: every particle sticks at once, so the
        # walk draws next to nothing and the time goes into waiting. The device takes bytes in
        # bursts, as its queue frees room (a page of a FIFO, a terminal's buffer at its low
        # mark); each burst lets some squares through, and the status line after them must show.
        for kind, rate, seconds, changes in (("fifo", 4000, 6, 4), ("pty", 300, 10, 2)):
            with self.subTest(kind=kind, rate=rate):
                run, plotter = self.start(kind, rate, fast=2)
                run.drain(3)
                seen = len(run.output)
                run.drain(seconds)
                self.assertGreater(plotter.taken, 0)
                self.assertGreaterEqual(len(held_values(run.output[seen:])), changes,
                                        "the status line stood still while the plotter worked")
                run.send(b"q")
                self.assertEqual(run.wait(timeout=3), 0)

    def test_a_key_ends_the_run_while_a_line_waits_for_a_stalled_plotter(self):
        # The device takes nothing; it would be given up only after 10 s. A FIFO takes a line
        # whole or not at all, so the key finds the line waiting whole and refuses it: the run
        # ends at once. A terminal takes part of a line when its buffer fills; the key lets
        # that line finish, under the port's 10 seconds, before the run ends.
        for kind, within in (("fifo", 3), ("pty", 3 + 10)):
            with self.subTest(kind=kind):
                run, _ = self.start(kind, 0)
                run.drain(1.5)
                run.send(b"q")
                self.assertEqual(run.wait(timeout=within), 0)


class InTheWindow(XvfbTestCase):
    def test_a_key_in_the_window_ends_the_run_while_the_plotter_stalls(self):
        plotter = Plotter("fifo", 0)
        self.addCleanup(plotter.close)
        run = Pty(plain_env(self.display), cwd=plotter.folder)
        self.addCleanup(run.close)
        run.read_until(b"Plotter (Y/N)")
        run.send(b"y\r")
        window = find_window(self.display, run.proc.pid)
        time.sleep(1.5)
        press_key(self.display, window)
        self.assertEqual(run.wait(timeout=3), 0)


if __name__ == "__main__":
    unittest.main()
