"""The window over a slow link to its display: an Xvfb of the test's own without shared memory,
reached through a relay of 1 MB/s each way, as ssh -X over a slow line. The first picture must
come within a second, the picture and the status line must keep coming, only what changed,
and a key must still end the run. How fast is the benchmark's to say; here the bounds are
generous but for the first picture, which a person waits for."""
import os
import select
import socket
import subprocess
import threading
import time
import unittest

from harness import Pty, find_window, plain_env, press_key, window_geometry, xvfb

RATE = 1_000_000  # bytes a second, each way


class SlowRelay(threading.Thread):
    """A TCP display on the loopback forwarding to an X server's socket at RATE each way."""

    def __init__(self, server_display):
        super().__init__(daemon=True)
        self.target = "/tmp/.X11-unix/X" + server_display[1:]
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        for number in range(50, 100):
            try:
                self.listener.bind(("127.0.0.1", 6000 + number))
                break
            except OSError:
                continue
        else:
            raise AssertionError("no free display number for the relay")
        self.listener.listen(4)
        self.display = "127.0.0.1:%d" % number
        self.stopping = False
        self.to_server = 0  # bytes forwarded to the X server so far

    def run(self):
        pipes = []  # [from, to, waiting bytes, direction]
        tokens, last = [0.0, 0.0], time.monotonic()
        while not self.stopping:
            readers = [self.listener] + [p[0] for p in pipes if len(p[2]) < 1 << 16]
            ready, _, _ = select.select(readers, [], [], 0.002)
            now = time.monotonic()
            tokens = [min(RATE / 100, t + (now - last) * RATE) for t in tokens]
            last = now
            if self.listener in ready:
                client, _ = self.listener.accept()
                server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                server.connect(self.target)
                for s in (client, server):
                    s.setblocking(False)
                pipes += [[client, server, b"", 0], [server, client, b"", 1]]
            gone = set()
            for p in pipes:
                if p[0] in ready:
                    try:
                        data = p[0].recv(1 << 14)
                    except BlockingIOError:
                        data = None
                    except OSError:
                        data = b""
                    if data == b"":
                        gone.add(p[0])
                    elif data:
                        p[2] += data
                allowed = int(min(len(p[2]), tokens[p[3]]))
                if allowed > 0:
                    try:
                        sent = p[1].send(p[2][:allowed])
                    except (BlockingIOError, OSError):
                        sent = 0
                    p[2] = p[2][sent:]
                    tokens[p[3]] -= sent
                    if p[3] == 0:
                        self.to_server += sent
            if gone:
                for p in [p for p in pipes if p[0] in gone or p[1] in gone]:
                    p[0].close()
                pipes = [p for p in pipes if p[0] not in gone and p[1] not in gone]
        for p in pipes:
            p[0].close()
        self.listener.close()


def grab(display, x, y, width, height):
    """The raw pixels of a part of the screen."""
    data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (width, height, x, y),
                           "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True, env=plain_env(display), check=True).stdout
    return data


class SlowDisplay(unittest.TestCase):
    def test_the_picture_and_status_line_keep_coming_and_a_key_still_ends_the_run(self):
        with xvfb(extra=("-extension", "MIT-SHM")) as display:
            relay = SlowRelay(display)
            relay.start()
            self.addCleanup(setattr, relay, "stopping", True)
            run = Pty(plain_env(relay.display))
            self.addCleanup(run.close)
            run.read_until(b"Plotter (Y/N)")
            run.send(b"n\r")
            answered = time.monotonic()
            window = find_window(display, run.proc.pid, timeout=30)
            x, y, width, height = window_geometry(display, window)
            scale = width // 640
            self.assertEqual(scale, 2)
            # The first picture: the status line in the window. Only what is not black goes over
            # the link, as the server paints the black.
            while not any(grab(display, x, y, width, 9 * scale)) and time.monotonic() < answered + 30:
                time.sleep(0.02)
            self.assertLess(time.monotonic() - answered, 1.0, "the first picture came late")

            # The status line, as the screen shows it, until it has changed a few times; in all
            # that, less went over the link than one whole frame, as only what changed is sent.
            strips, end, sent_before = [], time.monotonic() + 40, None
            while len(set(strips)) < 5 and time.monotonic() < end:
                strip = grab(display, x, y, width, 9 * scale)
                if any(strip) and (not strips or strip != strips[-1]):
                    strips.append(strip)
                    if sent_before is None:
                        sent_before = relay.to_server
                time.sleep(0.2)
            self.assertGreaterEqual(len(set(strips)), 5, "the status line stopped changing")
            self.assertLess(relay.to_server - sent_before, width * height * 4)

            # The aggregate around the seed, in blue, within the circle.
            area = grab(display, x + 48 * scale, y + 48 * scale, 205 * scale, 205 * scale)
            blue = sum(1 for i in range(0, len(area), 3) if area[i:i + 3] == b"\0\0\xaa")
            self.assertGreater(blue, 4 * 300)

            press_key(display, window)
            self.assertEqual(run.wait(timeout=20), 0)
            self.assertEqual(run.modes(), run.modes_before)
            subprocess.run(["xdotool", "keyup", "space"], env=plain_env(display))


if __name__ == "__main__":
    unittest.main()
