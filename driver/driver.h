// The program driver: start-up dialogue, main loop, shutdown.
#pragma once

int MIRVANE_MAIN();
void START_GRAPHICS();
void END_GRAPHICS();

// Test seam: the strip copy's allocation fails, as when memory runs out.
void DRIVER_FAIL_ALLOCATION();
