// The picture size libjpeg decodes from a JPEG stream (all rows read).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace rendertest {
std::pair<int, int> JpegSize(const std::vector<uint8_t>& data);
}
