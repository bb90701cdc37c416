"""The plotter stream of the built program, captured at ./LPT1 in a folder of the test's own."""
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest

from harness import (PROGRAM, Pty, XvfbTestCase, child, find_window, plain_env, press_key,
                     screenshot)

START_UP = b"RE;\r\nHO;\r\n"
LINE = re.compile(rb"LN (\d+),(\d+),(\d+),(\d+);")
BLACK = (0, 0, 0)


def squares(stream):
    """The pixel offsets of the squares in a stream, checking that every line is well formed:
    the start-up lines, then four line commands per square, each an 8-unit outline drawn
    corner to corner on the 9-unit grid of the seed at (1250, 919)."""
    assert stream.startswith(START_UP), stream[:40]
    assert stream.endswith(b"\r\n"), stream[-40:]
    lines = stream[len(START_UP):-2].split(b"\r\n") if len(stream) > len(START_UP) else []
    assert len(lines) % 4 == 0, len(lines)
    found = []
    for i in range(0, len(lines), 4):
        ends = []
        for line in lines[i:i + 4]:
            match = LINE.fullmatch(line)
            assert match, line
            x1, y1, x2, y2 = map(int, match.groups())
            ends.append(((x1, y1), (x2, y2)))
        (xl, yl), (xh, _) = ends[0]
        yh = ends[1][1][1]
        corners = [(xl, yl), (xh, yl), (xh, yh), (xl, yh), (xl, yl)]
        assert ends == list(zip(corners, corners[1:])), ends
        assert (xh - xl, yh - yl) == (8, 8), ends
        cx, cy = xl + 4 - 1250, yl + 4 - 919
        assert cx % 9 == 0 and cy % 9 == 0, ends
        x, y = cx // 9, cy // 9
        assert x * x + y * y <= 10000, (x, y)
        found.append((x, y))
    return found


def folder():
    return tempfile.mkdtemp(prefix="mirvane-lpt-")


def read(path):
    with open(path, "rb") as f:
        return f.read()


class WithoutDisplay(unittest.TestCase):
    """Pipes on both ends and no display: the program stops where graphics would begin."""

    def test_only_a_yes_reaches_the_port(self):
        """A yes empties the last run's capture and starts the plotter; anything else leaves
        the capture as it was."""
        earlier = b"an earlier run's stream\r\n"
        cases = [  # answer lines, exit code, what the port holds afterwards
            (b"n\n", 1, earlier),
            (b"y\n", 1, START_UP),
            (b"\nmaybe\nYes\n", 1, START_UP),  # asked three times, started once
            (b"", 0, earlier),  # input ends before an answer: no graphics, nothing sent
        ]
        for answer, code, stream in cases:
            with self.subTest(answer=answer):
                where = folder()
                self.addCleanup(shutil.rmtree, where, True)
                with open(os.path.join(where, "LPT1"), "wb") as f:
                    f.write(earlier)
                run = subprocess.run([os.path.abspath(PROGRAM)], input=answer, cwd=where,
                                     env=plain_env(), capture_output=True, timeout=30,
                                     preexec_fn=child())
                self.assertEqual(run.returncode, code)
                self.assertEqual(read(os.path.join(where, "LPT1")), stream)


class WithWindow(XvfbTestCase):
    def start(self, make_port):
        """Starts a run answering yes, with ./LPT1 made by make_port(path)."""
        where = folder()
        port = os.path.join(where, "LPT1")
        made = make_port(port)
        run = Pty(plain_env(self.display), cwd=where)
        self.addCleanup(run.close)
        run.read_until(b"Plotter (Y/N)")
        run.send(b"y\r")
        return run, find_window(self.display, run.proc.pid), port, made

    def test_every_stuck_particle_is_plotted_in_the_order_it_stuck(self):
        run, window, port, _ = self.start(lambda path: open(path, "wb").close())
        time.sleep(2)
        early = read(port)
        time.sleep(0.5)  # every square sent so far has been set, and shown, by now
        width, height, rows = screenshot(self.display, window)
        press_key(self.display, window)
        self.assertEqual(run.wait(), 0)
        stream = read(port)

        plotted = squares(stream)  # 2 + 4 x (HELD + 1) lines
        self.assertTrue(stream.startswith(early))
        self.assertEqual(plotted[0], (0, 0))
        self.assertGreater(len(plotted), 1)
        # Each particle sticks next to a pixel that was there before it, and only one that
        # touched the aggregate where it was launched, on the ring, can repeat a square.
        before = {plotted[0]}
        for x, y in plotted[1:]:
            near = {(x + dx, y + dy) for dx in (-1, 0, 1) for dy in (-1, 0, 1)} - {(x, y)}
            self.assertTrue(near & before, (x, y))
            if (x, y) in before:
                self.assertGreaterEqual(x * x + y * y, 98 * 98, (x, y))
            before.add((x, y))

        scale = min(width // 640, height // 480)
        left, top = (width - 640 * scale) // 2, (height - 480 * scale) // 2
        lit = lambda x, y: rows[top + (150 + y) * scale][left + (150 + x) * scale] != BLACK
        # The early read may end inside a square: only the squares it holds whole count.
        for x, y in plotted[:max(0, (early.count(b"\r\n") - 2) // 4)]:
            self.assertTrue(lit(x, y), (x, y))
        # And the other way round: what the screen shows is on paper, save the walker.
        shown = {(x, y) for y in range(-100, 101) for x in range(-100, 101)
                 if x * x + y * y <= 10000 and lit(x, y)}
        self.assertLessEqual(len(shown - set(plotted)), 1)

    def test_a_refusing_or_vanishing_plotter_changes_nothing_in_the_run(self):
        def full(path):
            os.symlink("/dev/full", path)

        def fifo(path):
            os.mkfifo(path)
            return os.open(path, os.O_RDONLY | os.O_NONBLOCK)

        for what, make_port in (("refuses the first line", full), ("goes away", fifo)):
            with self.subTest(plotter=what):
                run, window, port, reader = self.start(make_port)
                if reader is not None:
                    got, end = b"", time.monotonic() + 10
                    while got.count(b"\r\n") < 6 and time.monotonic() < end:
                        try:
                            got += os.read(reader, 4096)
                        except BlockingIOError:
                            time.sleep(0.01)
                    self.assertTrue(got.startswith(START_UP + b"LN 1246,915,1254,915;\r\n"))
                    os.close(reader)  # the next square meets a closed pipe
                time.sleep(1.5)
                _, _, rows = screenshot(self.display, window)
                press_key(self.display, window)
                self.assertEqual(run.wait(), 0)
                # Nothing on the terminal after the answer's echo: no message.
                self.assertTrue(run.output.endswith(b"Plotter (Y/N)y\r\n"), run.output[-200:])
                # The aggregate went on growing.
                self.assertGreater(sum(p != BLACK for row in rows[20:] for p in row), 100)


if __name__ == "__main__":
    unittest.main()
