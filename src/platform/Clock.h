#pragma once
// Local date and time of the machine.

namespace platform {

struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

LocalDateTime localNow();

}  // namespace platform
