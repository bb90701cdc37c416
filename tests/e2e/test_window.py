"""The real window under Xvfb: the picture, keys, closing, terminal modes, signals."""
import os
import signal
import subprocess
import tempfile
import time
import unittest

from harness import (PROGRAM, QUESTION, Pty, XvfbTestCase, answered, child, close_window,
                     cover_and_uncover, find_window, plain_env, press_key, screenshot,
                     wait_for_picture, window_geometry, xvfb)

BLUE = (0, 0, 0xAA)
BLACK = (0, 0, 0)


class Window(XvfbTestCase):
    def start(self, answer=b"n\r"):
        run = answered(self, plain_env(self.display), answer)
        return run, find_window(self.display, run.proc.pid)

    def test_the_aggregate_grows_in_blue_from_the_seed(self):
        run, window = self.start()
        _, _, width, height = window_geometry(self.display, window)
        self.assertEqual((width % 640, height % 480, width // 640), (0, 0, height // 480))
        scale = width // 640  # the largest whole factor that fits 1280x1024
        self.assertEqual(scale, 2)
        time.sleep(1.5)
        w, h, rows = screenshot(self.display, window)
        self.assertEqual((w, h), (width, height))
        at = lambda x, y: rows[y * scale][x * scale]
        self.assertEqual(at(150, 150), BLUE)
        blue = 0
        for y in range(9, 480):
            for x in range(640):
                colour = at(x, y)
                if colour == BLACK:
                    continue
                self.assertEqual(colour, BLUE, (x, y))
                self.assertLessEqual((x - 150) ** 2 + (y - 150) ** 2, 101 ** 2, (x, y))
                blue += 1
        self.assertGreater(blue, 300)  # more than a few walkers: an aggregate
        press_key(self.display, window)
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.modes(), run.modes_before)

    def test_closing_the_window_ends_the_run(self):
        run, window = self.start()
        time.sleep(0.5)
        close_window(self.display, window)
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.modes(), run.modes_before)

    def test_a_key_in_the_terminal_ends_the_run_and_stays_waiting(self):
        run, _ = self.start()
        time.sleep(0.5)
        run.send(b"q")
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.modes(), run.modes_before)
        # Not read by the program: the key is still in the terminal's input queue.
        os.set_blocking(run.slave, False)
        self.assertEqual(os.read(run.slave, 10), b"q")

    def test_a_key_typed_after_the_answer_ends_the_run_after_one_particle(self):
        # The plotter stream counts the squares: the seed's and at most one particle's.
        where = tempfile.mkdtemp(prefix="mirvane-e2e-")
        with open(os.path.join(where, "LPT1"), "wb"):  # there before the program opens it
            pass
        run = Pty(plain_env(self.display), cwd=where)
        self.addCleanup(run.close)
        run.read_until(b"Plotter (Y/N)")
        run.send(b"y\rx")
        self.assertEqual(run.wait(), 0)
        with open(os.path.join(run.folder, "LPT1"), "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertIn(len(lines) - 1, (2 + 4, 2 + 8))

    def test_signals_during_the_growth_restore_the_terminal(self):
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
            with self.subTest(sig=sig):
                run, _ = self.start()
                end = time.monotonic() + 10
                while run.modes() == run.modes_before and time.monotonic() < end:
                    time.sleep(0.05)
                self.assertNotEqual(run.modes(), run.modes_before)  # keys mode while growing
                os.kill(run.proc.pid, sig)
                self.assertEqual(run.wait(), -sig)
                self.assertEqual(run.modes(), run.modes_before)

    def test_a_covered_part_is_drawn_again_once_uncovered(self):
        # The growth is over within a second: from then on the picture below the status line
        # stays as it is, so what comes back must be what was there.
        run, window = self.start()
        x, y, width, height = window_geometry(self.display, window)
        time.sleep(1.5)
        _, _, before = screenshot(self.display, window)
        cover_and_uncover(self.display, x + 200, y + 200, 300, 300)
        time.sleep(0.3)
        _, _, after = screenshot(self.display, window)
        self.assertEqual(after[40:], before[40:])  # below the status strip, at scale 2
        self.assertIn(BLUE, [colour for row in after[200:500] for colour in row[200:500]])
        press_key(self.display, window)
        self.assertEqual(run.wait(), 0)

    def test_a_hundred_runs_in_a_row_all_get_their_window(self):
        # The key is typed before the window is asked for, so each run ends after its first
        # particle; with input and output not a terminal, only a window can show the run, and
        # without one it ends with 1 and says why.
        for number in range(100):
            run = subprocess.run([os.path.abspath(PROGRAM)], input=b"n\nx", capture_output=True,
                                 env=plain_env(self.display), cwd=tempfile.gettempdir(),
                                 preexec_fn=child(), timeout=20)
            self.assertEqual((run.returncode, run.stderr), (0, b""), "run %d" % number)


class SmallDisplays(unittest.TestCase):
    def start(self, display):
        return answered(self, plain_env(display))

    def test_a_display_smaller_than_the_screen_shows_it_all_shrunk(self):
        with xvfb(320, 240) as display:
            run = self.start(display)
            window = find_window(display, run.proc.pid)
            self.assertEqual(window_geometry(display, window), (0, 0, 320, 240))
            time.sleep(1.5)
            _, _, rows = screenshot(display, window)
            # Half the size each way: the seed at (75, 75), the aggregate within its circle,
            # the status line in the top rows, which hold white text now.
            self.assertEqual(rows[75][75], BLUE)
            blue = [(x, y) for y in range(5, 240) for x in range(320) if rows[y][x] == BLUE]
            self.assertGreater(len(blue), 100)
            for x, y in blue:
                self.assertLessEqual((x - 75) ** 2 + (y - 75) ** 2, 52 ** 2, (x, y))
            self.assertTrue(any(colour != BLACK for row in rows[:5] for colour in row))
            press_key(display, window)
            self.assertEqual(run.wait(), 0)
            self.assertEqual(run.modes(), run.modes_before)

    def test_an_8_bit_display_says_why_no_window_opened(self):
        with xvfb(640, 480, depth=8) as display:
            run = self.start(display)
            wait_for_picture(run)
            run.read_until(b"\x1b[?1049h")  # the terminal's picture
            run.send(b"q")
            self.assertEqual(run.wait(), 0)
            said = run.output.split(b"Plotter (Y/N)n\r\n")[1].split(b"\x1b[?1049h")[0]
            self.assertEqual(said, b"No window: X display %s: the display has 256 colours or fewer; "
                             b"the window needs 15-bit colour or more\r\n" % display.encode()
                             + QUESTION)  # then the terminal is asked what it can show


if __name__ == "__main__":
    unittest.main()
