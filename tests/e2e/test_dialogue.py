"""The start-up dialogue through a pseudo-terminal, with no display reachable."""
import os
import signal
import subprocess
import unittest

from harness import BANNER, PROGRAM, QUESTION, Pty, child, plain_env

PROMPT = b"Plotter (Y/N)"
# With no display, a terminal on both ends shows the picture: the alternate screen without a
# cursor, and back.
ENTER_PICTURE = b"\x1b[?1049h\x1b[?25l"
LEAVE_PICTURE = b"\x1b[0m\x1b[?25h\x1b[?1049l"


class Dialogue(unittest.TestCase):
    def run_pty(self):
        run = Pty(plain_env())
        self.addCleanup(run.close)
        return run

    def test_banner_then_the_question(self):
        run = self.run_pty()
        self.assertEqual(run.read_until(PROMPT), BANNER)
        run.send(b"\x04")  # end of input at the prompt
        self.assertEqual(run.wait(), 0)

    def test_lines_without_a_valid_answer_bring_the_prompt_back(self):
        run = self.run_pty()
        run.read_until(PROMPT)
        for line in (b"\r", b" yes\r", b"maybe\r", b"x" * 5000 + b"\r"):
            before = len(run.output)
            run.send(line)
            run.read_until_count(PROMPT, run.output.count(PROMPT) + 1)
            self.assertTrue(run.output[before:].endswith(b"\r\n" + PROMPT),
                            run.output[before:][-40:])
        run.send(b"\x04")
        self.assertEqual(run.wait(), 0)
        self.assertEqual(run.output.count(PROMPT), 5)

    def test_a_valid_answer_ends_the_question_and_the_run_goes_on_in_the_terminal(self):
        for answer in (b"yes please\r", b"N\r", b"y\r", b"no\r"):
            with self.subTest(answer=answer):
                run = self.run_pty()
                run.read_until(PROMPT)
                run.send(answer)
                # The echo of the answer, the question to the terminal (which answers nothing
                # here), then the picture on the terminal's alternate screen.
                run.read_until(b"Part:")
                self.assertTrue(run.output.startswith(
                    BANNER + answer.replace(b"\r", b"\r\n") + QUESTION + ENTER_PICTURE),
                    run.output[:160])
                run.send(b"q")
                self.assertEqual(run.wait(), 0)
                self.assertTrue(run.output.endswith(LEAVE_PICTURE), run.output[-40:])
                self.assertEqual(run.modes(), run.modes_before)

    def test_a_terminal_left_non_blocking_still_waits_for_the_answer(self):
        """A program that ran before left the terminal's file non-blocking: the question still
        waits for its answer, and the file's flags are left as they were found."""
        run = Pty(plain_env(), then=lambda: os.set_blocking(0, False))
        self.addCleanup(run.close)
        self.assertEqual(run.read_until(PROMPT), BANNER)
        run.drain(0.5)
        self.assertIsNone(run.proc.poll(), run.output[-80:])
        self.assertEqual(run.output, BANNER)
        run.send(b"n\r")
        run.read_until(b"Part:")
        self.assertIn(ENTER_PICTURE, run.output)
        run.send(b"q")
        self.assertEqual(run.wait(), 0)
        self.assertFalse(os.get_blocking(run.slave))

    def test_input_from_a_pipe(self):
        cases = [
            (b"", 0, b"\n"),                             # end of input before any answer
            (b"maybe\n\nN\n", 1, b"\nPlotter (Y/N)\nPlotter (Y/N)\n"),
            (b"y", 1, b"\n"),                            # a last line without its line end
        ]
        for given, code, after in cases:
            with self.subTest(given=given):
                done = subprocess.run([PROGRAM], input=given, capture_output=True,
                                      env=plain_env(), timeout=20, preexec_fn=child())
                self.assertEqual(done.returncode, code)
                self.assertEqual(done.stdout, BANNER[7:].replace(b"\r\n", b"\n") + after)
                self.assertEqual(done.stderr, b"")

    def test_signals_at_the_question_end_the_program(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(sig=sig):
                run = self.run_pty()
                run.read_until(PROMPT)
                os.kill(run.proc.pid, sig)
                self.assertEqual(run.wait(), -sig)
                self.assertEqual(run.modes(), run.modes_before)


if __name__ == "__main__":
    unittest.main()
