#pragma once
// Unaligned reads and writes of plain values in message and storage buffers.
#include <cstring>

namespace platform::firebird {

template <class T>
T loadAs(const unsigned char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
void storeAs(unsigned char* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace platform::firebird
