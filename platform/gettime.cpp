#include "platform/gettime.h"

#include "platform/platform.h"

void GETTIME(uint16_t& HOUR, uint16_t& MINUTE, uint16_t& SECOND, uint16_t& HUNDREDTHS) {
  int32_t day;
  clock_read(HOUR, MINUTE, SECOND, HUNDREDTHS, day);
}
