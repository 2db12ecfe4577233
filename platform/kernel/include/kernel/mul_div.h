// MulDiv: a scaling with a 64-bit intermediate product, as the kernel gives
// it to the graphics code (font heights, device units).
#pragma once

#include <climits>
#include <cstdint>

// number * numerator / denominator, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit in an int.
inline int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::uint64_t p = product < 0 ? static_cast<std::uint64_t>(-product) : static_cast<std::uint64_t>(product);
  const std::uint64_t d = denominator < 0 ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(denominator))
                                          : static_cast<std::uint64_t>(denominator);
  const std::uint64_t q = (p + d / 2) / d;
  if (q > static_cast<std::uint64_t>(INT_MAX)) return -1;
  return negative ? -static_cast<int>(q) : static_cast<int>(q);
}
