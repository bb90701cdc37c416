// The program driver: start-up dialogue, main loop, shutdown.
#pragma once

int MIRVANE_MAIN();

// The blank status strip taken into BLANKER, once graphics mode is open and before anything is
// drawn: the start-up step between graphics mode and the growth. No memory for it ends the
// program with exit code 203, graphics mode closed. The benchmark, the page's and the tests'
// runs take it here too.
void TAKE_BLANKER();

// The growth's two steps, as MIRVANE_MAIN runs them once graphics mode is open and BLANKER
// taken; also called by the benchmark, the icon tool and the tests, so that they grow exactly
// what the program grows. START_GROWTH sets the seed pixel (and sends its square when PLOTTER
// is 'Y'), the counters to zero and takes the first clock reading; GROWTH_PASS is one pass of
// the main loop but the key poll: the status line repainted when HELD changed, one particle,
// the clock reading after it.
void START_GROWTH();
void GROWTH_PASS();
