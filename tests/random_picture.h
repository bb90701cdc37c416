// A picture of colour indices for the encoders' tests, mostly black as a screen mostly is.
#pragma once
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint8_t> random_picture(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> pixels(size_t(width) * height);
  for (auto& p : pixels) p = random() % 4 == 0 ? uint8_t(random() % 16) : 0;
  return pixels;
}
