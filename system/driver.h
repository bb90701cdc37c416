// The program driver: start-up dialogue, main loop, shutdown.
#pragma once

int MIRVANE_MAIN();
