// Test seam of the driver; the program itself never calls it.
#pragma once

// The strip copy's allocation fails, as when memory runs out.
void driver_fail_allocation();
