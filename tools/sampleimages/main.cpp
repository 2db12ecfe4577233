// sampleimages: makes the pictures the sample document prints, into a
// folder (data/samples when run as `sampleimages data/samples`):
//   photo-gradient.jpg  a photograph-like colour JPEG: a sky, a sun, hills,
//                       ripples on water and fine texture
//   scan-1bit.png       a one-bit line-art scan at 300 dpi: a ruled form,
//                       lines of "words", a circle and diagonal hatching
//   palette-8bit.png    an 8-bit palette PNG: a colour wheel of 256 entries
//   mask-source.png     a 24-bit colour picture for the masked blit
//   mask-star.png       its one-bit mask: white where the picture prints
// The files are small and committed; the tool remakes them the same way.
#include <cmath>
#include <cstdio>
#include <string>

#include "image_writer.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;
constexpr double kPi = 3.14159265358979323846;

uint8_t Clamp(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : std::lround(v)); }

Rows Photo(int w, int h) {
  Rows rows(h, std::vector<uint8_t>(size_t(w) * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double u = double(x) / w, v = double(y) / h;
      double r, g, b;
      const double horizon = 0.62 + 0.06 * std::sin(u * 2 * kPi * 1.5) + 0.03 * std::sin(u * 2 * kPi * 5.3);
      if (v < horizon) {
        // Sky: deep blue at the top to warm near the horizon, with a sun.
        const double t = v / horizon;
        r = 40 + 200 * t, g = 90 + 120 * t, b = 200 - 40 * t;
        const double dx = u - 0.72, dy = v - 0.3, d = std::sqrt(dx * dx + dy * dy);
        const double glow = std::exp(-d * d / 0.01);
        r += 120 * glow, g += 100 * glow, b += 20 * glow;
        if (d < 0.06) r = 255, g = 240, b = 170;
      } else {
        // Hills and water: greens with ripples and a fine texture.
        const double t = (v - horizon) / (1 - horizon);
        const double ripple = std::sin((v * 120) + 4 * std::sin(u * 30)) * 18;
        const double grain = ((x * 7 + y * 13) % 5) * 3.0;
        r = 30 + 50 * t + ripple * 0.3 + grain, g = 110 - 40 * t + ripple + grain, b = 60 + 90 * t + ripple * 0.6;
      }
      uint8_t* p = &rows[y][size_t(x) * 3];
      p[0] = Clamp(r), p[1] = Clamp(g), p[2] = Clamp(b);
    }
  }
  // A red roof and white house for sharp edges.
  for (int y = int(h * 0.5); y < int(h * 0.66); ++y) {
    for (int x = int(w * 0.2); x < int(w * 0.32); ++x) {
      const bool roof = y < int(h * 0.55);
      uint8_t* p = &rows[y][size_t(x) * 3];
      p[0] = roof ? 190 : 245, p[1] = roof ? 30 : 245, p[2] = roof ? 30 : 235;
    }
  }
  return rows;
}

Rows Scan(int w, int h) {
  // One bit a pixel, 1 white; drawn as bytes first.
  std::vector<std::vector<uint8_t>> ink(h, std::vector<uint8_t>(w, 0));
  auto dot = [&](int x, int y) {
    if (x >= 0 && y >= 0 && x < w && y < h) ink[y][x] = 1;
  };
  for (int x = 0; x < w; ++x) {
    for (int t = 0; t < 6; ++t) dot(x, t), dot(x, h - 1 - t);  // frame
  }
  for (int y = 0; y < h; ++y) {
    for (int t = 0; t < 6; ++t) dot(t, y), dot(w - 1 - t, y);
  }
  // Ruled lines with "words" on them.
  for (int line = 0; line < 8; ++line) {
    const int base = 60 + line * 60;
    for (int x = 40; x < w * 3 / 5; ++x) dot(x, base), dot(x, base + 1);
    int x = 50 + (line * 37) % 40;
    for (int word = 0; x < w * 3 / 5 - 40; ++word) {
      const int len = 30 + (word * 53 + line * 17) % 70;
      for (int yy = base - 26; yy < base - 6; ++yy) {
        for (int xx = x; xx < x + len && xx < w * 3 / 5 - 20; ++xx) {
          if ((xx - x) % 9 < 6 || yy > base - 12) dot(xx, yy);
        }
      }
      x += len + 18;
    }
  }
  // A circle two pixels thick and diagonal hatching inside a box.
  const int cx = w * 4 / 5, cy = h / 3, rad = h / 5;
  for (int a = 0; a < 4000; ++a) {
    const double t = 2 * kPi * a / 4000;
    for (int d = 0; d < 3; ++d) dot(int(cx + (rad + d) * std::cos(t)), int(cy + (rad + d) * std::sin(t)));
  }
  for (int y = h * 3 / 5; y < h - 40; ++y) {
    for (int x = w * 2 / 3; x < w - 40; ++x) {
      if ((x + y) % 12 < 2 || x == w * 2 / 3 || y == h * 3 / 5) dot(x, y);
    }
  }
  Rows rows(h, std::vector<uint8_t>(size_t(w + 7) / 8, 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (!ink[y][x]) rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));  // 1: white paper
    }
  }
  return rows;
}

std::vector<imagewriter::Rgb> WheelPalette() {
  std::vector<imagewriter::Rgb> palette;
  // 16 hues x 16 lightness steps.
  for (int hue = 0; hue < 16; ++hue) {
    for (int light = 0; light < 16; ++light) {
      const double hAngle = hue / 16.0 * 6, l = (light + 1) / 17.0;
      const double c = 1 - std::fabs(2 * l - 1), xk = c * (1 - std::fabs(std::fmod(hAngle, 2) - 1)), m = l - c / 2;
      double r = 0, g = 0, b = 0;
      switch (int(hAngle)) {
        case 0: r = c, g = xk; break;
        case 1: r = xk, g = c; break;
        case 2: g = c, b = xk; break;
        case 3: g = xk, b = c; break;
        case 4: r = xk, b = c; break;
        default: r = c, b = xk;
      }
      palette.push_back({Clamp((r + m) * 255), Clamp((g + m) * 255), Clamp((b + m) * 255)});
    }
  }
  return palette;
}

Rows Wheel(int w, int h) {
  Rows rows(h, std::vector<uint8_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const double angle = std::atan2(dy, dx) / (2 * kPi) + 0.5;
      const double radius = std::sqrt(dx * dx + dy * dy) / (std::min(w, h) / 2.0);
      const int hue = int(angle * 16) % 16;
      const int light = radius > 1 ? 15 : int(radius * 15);
      rows[y][x] = uint8_t(hue * 16 + light);
    }
  }
  return rows;
}

Rows MaskSource(int w, int h) {
  Rows rows(h, std::vector<uint8_t>(size_t(w) * 3));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rows[y][size_t(x) * 3];
      const bool stripe = ((x / 12) + (y / 12)) % 2 == 0;
      p[0] = Clamp(255.0 * x / w), p[1] = stripe ? 200 : 60, p[2] = Clamp(255.0 * y / h);
    }
  }
  return rows;
}

Rows Star(int w, int h) {
  Rows rows(h, std::vector<uint8_t>(size_t(w + 7) / 8, 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const double angle = std::atan2(dy, dx), radius = std::sqrt(dx * dx + dy * dy);
      // Five points: the edge's radius swings between the inner and outer one.
      const double edge = (w / 2.0) * (0.55 + 0.4 * std::cos(5 * (angle + kPi / 2)));
      if (radius < edge) rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  }
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sampleimages FOLDER\n");
    return 2;
  }
  const std::string dir = argv[1];
  bool ok = imagewriter::WriteJpeg(dir + "/photo-gradient.jpg", 480, 320, 3, Photo(480, 320), 85);
  ok = ok && imagewriter::WritePng(dir + "/scan-1bit.png", 900, 600, PNG_COLOR_TYPE_GRAY, 1, Scan(900, 600));
  ok = ok && imagewriter::WritePng(dir + "/palette-8bit.png", 256, 192, PNG_COLOR_TYPE_PALETTE, 8, Wheel(256, 192),
                                   WheelPalette());
  ok = ok && imagewriter::WritePng(dir + "/mask-source.png", 200, 200, PNG_COLOR_TYPE_RGB, 8, MaskSource(200, 200));
  ok = ok && imagewriter::WritePng(dir + "/mask-star.png", 200, 200, PNG_COLOR_TYPE_GRAY, 1, Star(200, 200));
  if (!ok) {
    std::fprintf(stderr, "sampleimages: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
