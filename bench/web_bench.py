#!/usr/bin/env python3
"""The browser build's row of `make bench`: the walk's steps per second through the program's
own loop, in headless chromium (build/web/mirvane_bench.html) and natively (mirvane_web_rate),
over the same seeds; each growth must give the same counts and the same screen in both."""
import json
import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import browser  # noqa: E402


def growths(lines):
    return [json.loads(line) for line in lines if line.startswith("{")]


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(browser.ROOT, "build")
    native = growths(subprocess.run([os.path.join(build, "mirvane_web_rate")], check=True,
                                    capture_output=True, text=True).stdout.splitlines())
    page = os.path.join(build, "web", "mirvane_bench.html")
    ended = "mirvanePage.exitCode !== null && document.getElementById('end').textContent"
    b = browser.Chromium(width=2000, height=1250)
    try:
        b.open("file://" + os.path.abspath(page))
        text = b.wait_for(ended, timeout=600)
        # The program itself, answered N: from a key typed two seconds into the growth to the
        # run's end shown on the page, the protocol's round trips included.
        b.open("file://" + os.path.abspath(os.path.join(build, "web", "mirvane.html")))
        b.type("n\n")
        time.sleep(2)
        typed = time.monotonic()
        b.type(" ")
        b.wait_for(ended, timeout=30)
        key_seconds = time.monotonic() - typed
    finally:
        b.close()
    web = growths(text.splitlines())
    same = [{k: g[k] for k in ("seed", "particles", "held", "steps", "screen")} for g in native] == \
           [{k: g[k] for k in ("seed", "particles", "held", "steps", "screen")} for g in web]
    rate = lambda g: g["steps"] / g["seconds"]  # noqa: E731
    ratios = [rate(w) / rate(n) for w, n in zip(web, native)]
    print("| | measured | target | in this run | |\n|---|---|---|---|---|")
    print("| 17. walk in the browser (headless chromium), the program's loop | %.0f M steps/s; "
          "native %.0f M | at least 0.5 of native | %.2f | %s |" % (
              statistics.median(map(rate, web)) / 1e6, statistics.median(map(rate, native)) / 1e6,
              statistics.median(ratios),
              ("met" if statistics.median(ratios) >= 0.5 else "**missed**") if same
              else "**results differ**"))
    print("| 18. a key in the browser | %.2f s to the run's end shown | ends the run within a second "
          "| %.2f s | %s |" % (key_seconds, key_seconds, "met" if key_seconds <= 1 else "**missed**"))
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
