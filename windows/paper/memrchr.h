// Forced into paper/stream.cpp for the Windows build only: memrchr is the GNU C library's, and
// Windows' C runtime has none.
#pragma once
#include <cstddef>

inline const void* memrchr(const void* from, int byte, size_t size) {
  const auto* at = static_cast<const unsigned char*>(from) + size;
  while (at != from)
    if (*--at == static_cast<unsigned char>(byte)) return at;
  return nullptr;
}
