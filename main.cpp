#include "driver/driver.h"

int main() { return MIRVANE_MAIN(); }
