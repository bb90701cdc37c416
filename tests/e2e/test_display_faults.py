"""A display that goes away or stops answering, through the real program on a pseudo-terminal:
an Xvfb of the test's own that it kills or stops mid-run, and a server that takes the
connection and never answers while the window is being opened."""
import contextlib
import os
import signal
import socket
import subprocess
import tempfile
import time
import unittest

from harness import (answered, assert_ends_within_a_second, find_window, plain_env, press_key,
                     wait_for_picture, xvfb)

ANSWERED = b"Plotter (Y/N)n\r\n"


@contextlib.contextmanager
def mute_server():
    """A display that accepts connections and never says a word; yields its name."""
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    for number in range(400, 1000):  # well above the numbers Xvfb picks for itself
        try:
            # Xlib tries this abstract socket first: no file, nothing left behind.
            listener.bind("\0/tmp/.X11-unix/X%d" % number)
            break
        except OSError:
            continue
    else:
        raise AssertionError("no free display number")
    listener.listen(8)
    try:
        yield ":%d" % number
    finally:
        listener.close()


class Faults(unittest.TestCase):
    def start(self, display):
        return answered(self, plain_env(display))

    def assert_key_left_for_the_shell(self, run, key):
        os.set_blocking(run.slave, False)
        self.assertEqual(os.read(run.slave, 10), key)


class DisplayLost(Faults):
    def test_the_run_ends_at_once_and_says_so(self):
        def server_dies(server, display, window):
            server.kill()

        def client_killed(server, display, window):  # as xkill does
            subprocess.run(["xdotool", "windowkill", window], env=plain_env(display), check=True)

        for what, lose in (("the server dies", server_dies),
                           ("the client is killed", client_killed)):
            with self.subTest(what):
                servers = []
                with xvfb(server_out=servers) as display:
                    run = self.start(display)
                    window = find_window(display, run.proc.pid)
                    wait_for_picture(run)
                    time.sleep(0.3)
                    lose(servers[0], display, window)
                    assert_ends_within_a_second(self, run, 1)
                    # One line on standard error, after the answer, and nothing else.
                    self.assertTrue(run.output.endswith(ANSWERED + b"Display connection lost\r\n"),
                                    run.output[-200:])


class DisplayHangs(Faults):
    """A key typed in the terminal and the signals end the run whatever the display does."""

    ENDINGS = [  # what ends the run, the exit status, the key left for the shell
        ("a key", lambda run: run.send(b"q"), 0, b"q"),
        ("SIGTERM", lambda run: os.kill(run.proc.pid, signal.SIGTERM), -signal.SIGTERM, None),
        ("Ctrl-C", lambda run: run.send(b"\x03"), -signal.SIGINT, None),
    ]

    def test_a_stopped_server(self):
        for what, end, code, key in self.ENDINGS:
            with self.subTest(what):
                servers = []
                with xvfb(server_out=servers) as display:
                    run = self.start(display)
                    find_window(display, run.proc.pid)
                    wait_for_picture(run)
                    servers[0].send_signal(signal.SIGSTOP)
                    time.sleep(0.5)  # the presenter is stuck in a display call by now
                    end(run)
                    assert_ends_within_a_second(self, run, code)
                    self.assertTrue(run.output.endswith(ANSWERED), run.output[-200:])
                    if key:
                        self.assert_key_left_for_the_shell(run, key)

    def test_a_window_that_never_opens(self):
        for what, end, code, key in self.ENDINGS:
            with self.subTest(what):
                with mute_server() as display:
                    run = self.start(display)
                    wait_for_picture(run)  # keys mode is on while the window is awaited
                    time.sleep(0.5)
                    end(run)
                    assert_ends_within_a_second(self, run, code)
                    self.assertTrue(run.output.endswith(ANSWERED), run.output[-200:])
                    if key:
                        self.assert_key_left_for_the_shell(run, key)


class TerminalLost(unittest.TestCase):
    """The terminal goes away mid-run (its window closed, a tmux session killed) while the
    program was started with SIGHUP ignored, as under `trap '' HUP`."""

    def start(self, display=None):
        self.errors = os.path.join(self.enterContext(tempfile.TemporaryDirectory()), "err")

        def hang_up_ignored_errors_kept():
            signal.signal(signal.SIGHUP, signal.SIG_IGN)
            os.dup2(os.open(self.errors, os.O_WRONLY | os.O_CREAT, 0o600), 2)
        return answered(self, plain_env(display), then=hang_up_ignored_errors_kept)

    def hang_up(self, run):
        """Closes the terminal's far end; Pty.close then closes a stand-in."""
        os.close(run.master)
        run.master = os.open(os.devnull, os.O_RDONLY)

    def errors_said(self):
        with open(self.errors, "rb") as f:
            return f.read()

    def test_the_terminal_picture_ends_the_run_as_a_lost_display(self):
        run = self.start()
        run.read_until(b"Part:")
        time.sleep(0.3)
        self.hang_up(run)
        # Not left running on, detached and spinning: ended, and told where errors now go.
        self.assertEqual(run.proc.wait(timeout=10), 1)
        self.assertEqual(self.errors_said(), b"Display connection lost\n")

    def test_with_a_window_it_changes_nothing(self):
        with xvfb() as display:
            run = self.start(display)
            window = find_window(display, run.proc.pid)
            wait_for_picture(run)
            self.hang_up(run)
            time.sleep(1.0)
            self.assertIsNone(run.proc.poll())
            press_key(display, window)  # the window still takes keys
            self.assertEqual(run.proc.wait(timeout=10), 0)
            self.assertEqual(self.errors_said(), b"")


if __name__ == "__main__":
    unittest.main()
