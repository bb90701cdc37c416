"""Signals during the growth, through the real program with its picture on a pseudo-terminal:
every signal whose default action ends the program puts the terminal back (modes, main screen,
cursor) and the program dies of it; one ignored when the program started stays ignored."""
import os
import resource
import signal
import time
import unittest

from harness import Pty, plain_env

ENTER_PICTURE = b"\x1b[?1049h\x1b[?25l"
LEAVE_PICTURE = b"\x1b[0m\x1b[?25h\x1b[?1049l"

# Every signal whose default action ends the program (or dumps core); SIGKILL and SIGSTOP
# cannot be caught, and SIGPIPE and SIGXFSZ are ignored below.
FATAL = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGILL, signal.SIGTRAP,
         signal.SIGABRT, signal.SIGBUS, signal.SIGFPE, signal.SIGUSR1, signal.SIGSEGV,
         signal.SIGUSR2, signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT, signal.SIGXCPU,
         signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGSYS,
         signal.SIGRTMIN, signal.SIGRTMIN + 7, signal.SIGRTMAX]


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def ignoring(sig):
    def setup():
        no_core()
        signal.signal(sig, signal.SIG_IGN)
    return setup


class Signals(unittest.TestCase):
    def start(self, then=no_core):
        run = Pty(plain_env(), then=then)
        self.addCleanup(run.close)
        run.read_until(b"Plotter (Y/N)")
        run.send(b"n\r")
        run.read_until(b"Part:")  # the picture is up, the terminal in keys mode
        self.assertIn(ENTER_PICTURE, run.output)
        return run

    def assert_terminal_back(self, run):
        self.assertEqual(run.modes(), run.modes_before)
        self.assertTrue(run.output.endswith(LEAVE_PICTURE), run.output[-60:])

    def test_each_signal(self):
        cases = [(sig, no_core, -sig) for sig in FATAL] + [
            # sent, what the program was started with, the exit status (0: the run went on)
            (signal.SIGPIPE, no_core, 0),
            (signal.SIGXFSZ, no_core, 0),
            (signal.SIGHUP, ignoring(signal.SIGHUP), 0),  # nohup
            (signal.SIGINT, ignoring(signal.SIGINT), 0),  # a background job of sh
            (signal.SIGQUIT, ignoring(signal.SIGQUIT), 0),
        ]
        for sig, then, code in cases:
            with self.subTest(signal=signal.Signals(sig).name if sig <= signal.SIGSYS else sig,
                              ignored_at_start=then is not no_core):
                run = self.start(then)
                os.kill(run.proc.pid, sig)
                if code == 0:
                    time.sleep(0.3)
                    self.assertIsNone(run.proc.poll(), "ended by a signal it should ignore")
                    run.send(b"q")
                self.assertEqual(run.wait(), code)
                self.assert_terminal_back(run)


if __name__ == "__main__":
    unittest.main()
