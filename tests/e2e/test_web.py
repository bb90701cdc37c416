"""The browser build (build/web/mirvane.html, `make web`) in real browsers: headless chromium
through the DevTools protocol, and firefox-esr's headless screenshot. The page is opened from
disk, the dialogue typed as keys, and what it shows read back from screenshots in the 8x8 font."""
import os
import re
import subprocess
import tempfile
import time
import unittest

import browser

PAPER = os.environ.get("MIRVANE_PAPER") or os.path.join(browser.ROOT, "build", "mirvane-paper")
# The banner and the prompt; on the screen the cursor (an underscore) follows the prompt.
BANNER = ["                       Mirvane Fractal Generator",
          "                           -+- Halvermoss -+-",
          "",
          "Plotter (Y/N)"]
SHOWN = BANNER[:3] + ["Plotter (Y/N)_", ""]
GREY, WHITE, BLUE, BLACK = browser.PALETTE[7], browser.PALETTE[15], browser.PALETTE[1], 0
STATUS = re.compile(r"Part: *\d+  Held: *\d+  Time: *\d+  Average Time: *\d+\.\d\d  Total Time: *\d*$")
END = "document.getElementById('end').textContent"
# Only the graphics screen's canvas refuses a context, as a browser without 2D canvases would.
NO_SCREEN_CONTEXT = """
const own = HTMLCanvasElement.prototype.getContext;
HTMLCanvasElement.prototype.getContext = function (...args) {
  return this.id === "screen" ? null : own.apply(this, args);
};"""


def scale_of(b, element_id):
    return b.evaluate("document.getElementById('%s').getBoundingClientRect().width / 640"
                      % element_id)


def console_lines(b, count):
    width, _, pixels = b.screenshot("console")
    scale = width // 640
    return [browser.read_text(pixels, 0, row * 8 * scale, 80, scale, GREY).rstrip()
            for row in range(count)]


def squares_of(stream):
    """The screen pixels whose squares the stream draws (the seed pixel's square centred at
    1250, 919, 9 units a pixel)."""
    pixels = set()
    for x1, y1, x2, y2 in re.findall(rb"LN (\d+),(\d+),(\d+),(\d+);", stream):
        x, y = min(int(x1), int(x2)) + 4, min(int(y1), int(y2)) + 4
        pixels.add(((x - 1250) // 9 + 150, (y - 919) // 9 + 150))
    return pixels


def connected(pixels, start):
    seen, todo = {start}, [start]
    while todo:
        x, y = todo.pop()
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                n = (x + dx, y + dy)
                if n in pixels and n not in seen:
                    seen.add(n)
                    todo.append(n)
    return seen == pixels


class Chromium(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.exists(browser.PAGE), "build the page first: make web")
        self.browser = browser.Chromium(width=2000, height=1250)
        self.addCleanup(self.browser.close)

    def start(self):
        self.browser.open(browser.page_url())
        self.browser.wait_for("document.getElementById('console').textContent.endsWith('(Y/N)')")

    def test_opens_from_disk_with_the_banner_and_the_prompt(self):
        self.start()
        self.assertEqual(self.browser.evaluate("document.getElementById('console').textContent"),
                         "\n".join(BANNER))
        self.assertEqual(console_lines(self.browser, 5), SHOWN)
        self.assertEqual(self.browser.evaluate("location.protocol"), "file:")

    def test_an_answer_that_is_neither_asks_again(self):
        self.start()
        self.browser.type("x\n\nmaybe\n")
        self.browser.wait_for("document.getElementById('console').textContent.split('Plotter').length == 5")
        self.assertEqual(console_lines(self.browser, 7),
                         BANNER[:3] + ["Plotter (Y/N)x", "Plotter (Y/N)", "Plotter (Y/N)maybe",
                                       "Plotter (Y/N)_"])
        # Answered n: the growth runs without a sheet, and a key ends it.
        self.browser.type("n\n")
        self.browser.wait_for("!document.getElementById('screen').hidden")
        time.sleep(0.5)
        self.browser.type(" ")
        self.assertEqual(self.browser.wait_for(END, timeout=10), "The run has ended (exit code 0)")
        self.assertTrue(self.browser.evaluate("document.getElementById('sheet').hidden"))
        self.assertEqual(self.browser.evaluate("Module._web_export_size(0)"), 0)

    def test_yes_grows_the_aggregate_and_draws_its_sheet(self):
        b = self.browser
        self.start()
        b.type("Y\n")
        b.wait_for("mirvanePage.sheetSvg.length > 0")
        time.sleep(0.4)
        b.type("q")
        self.assertEqual(b.wait_for(END, timeout=10), "The run has ended (exit code 0)")

        # The screen at a whole scale, its pixels sharp: every lit pixel under the status
        # strip is colour 1, and they are one aggregate around the seed.
        width, height, shot = b.screenshot("screen")
        scale = width // 640
        self.assertEqual((width, height), (640 * scale, 480 * scale))
        self.assertGreaterEqual(scale, 2)
        aggregate = set()
        for y in range(9, 480):
            for x in range(640):
                block = {shot[y * scale + dy][x * scale + dx] for dy in range(scale) for dx in range(scale)}
                self.assertEqual(len(block), 1, "pixel %d,%d is not sharp" % (x, y))
                colour = block.pop()
                if colour != BLACK:
                    self.assertEqual(colour, BLUE, "pixel %d,%d" % (x, y))
                    aggregate.add((x, y))
        self.assertIn((150, 150), aggregate)
        self.assertGreater(len(aggregate), 10)
        self.assertTrue(connected(aggregate, (150, 150)))
        status = browser.read_text(shot, 0, 0, 80, scale, WHITE)
        self.assertRegex(status, STATUS)

        # The saves: the stream parses, and mirvane-paper makes the same sheet and HP-GL of it;
        # the sheet on the page is that SVG, and its squares are the aggregate's pixels.
        b.evaluate("document.getElementById('save-stream').click()")
        stream = b.downloaded("mirvane-stream.txt")
        b.evaluate("document.getElementById('save-svg').click()")
        svg = b.downloaded("mirvane-sheet.svg")
        b.evaluate("document.getElementById('save-hpgl').click()")
        hpgl = b.downloaded("mirvane-sheet.hpgl")
        self.assertTrue(stream.startswith(b"RE;\r\nHO;\r\nLN "))
        with tempfile.NamedTemporaryFile() as f:
            f.write(stream)
            f.flush()
            paper_svg = subprocess.run([PAPER, "--svg", f.name], capture_output=True)
            self.assertEqual(paper_svg.returncode, 0, paper_svg.stderr)
            paper_hpgl = subprocess.run([PAPER, "--hpgl", f.name], capture_output=True, check=True)
        self.assertEqual(svg, paper_svg.stdout)
        self.assertEqual(hpgl, paper_hpgl.stdout)
        self.assertEqual(b.evaluate("mirvanePage.sheetSvg").encode(), svg)
        self.assertEqual(b.evaluate("document.querySelectorAll('#sheet-view svg path').length"),
                         svg.count(b"<path"))
        self.assertEqual(squares_of(stream), aggregate)

    def test_no_canvas_context_ends_the_run_with_exit_code_1(self):
        self.browser.before_load(NO_SCREEN_CONTEXT)
        self.start()
        self.browser.type("n\n")
        self.assertEqual(self.browser.wait_for(END, timeout=10), "The run has ended (exit code 1)")
        self.assertTrue(self.browser.evaluate("document.getElementById('screen').hidden"))


class Firefox(unittest.TestCase):
    def test_opens_from_disk_with_the_banner_and_the_prompt(self):
        self.assertTrue(os.path.exists(browser.PAGE), "build the page first: make web")
        width, height, shot = browser.decode_png(browser.firefox_screenshot(browser.page_url()))
        # The text screen sits 16 pixels in from the page's corner, at scale 1 here.
        lines = [browser.read_text(shot, 16, 16 + 8 * row, 80, 1, GREY).rstrip() for row in range(5)]
        self.assertEqual(lines, SHOWN)


if __name__ == "__main__":
    unittest.main()
