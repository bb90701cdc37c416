// The status line in rows 0 to 8: counts and timings of the run.
#pragma once

void INFOLINE();
