// The font transform split into angle, scale and shear with single-
// precision series, so that the same transform always gives the same
// font name and state on every machine.
#include <cmath>

#include "text/text.h"

namespace {

constexpr FLOAT kPi = 3.141592f;

FLOAT AbsFloat(FLOAT x) { return x < 0 ? x * -1.0f : x; }

FLOAT Factorial(LONG n) {
  FLOAT r = 1;
  for (; n > 1; --n) r *= FLOAT(n);
  return r;
}

FLOAT PowerInt(FLOAT x, LONG n) {
  FLOAT r = 1;
  if (n >= 0) {
    for (LONG i = 0; i < n; ++i) r *= x;
  } else {
    for (LONG i = 0; i < -n; ++i) r /= x;
  }
  return r;
}

}  // namespace

// Angles in degrees are rounded to the nearest whole degree: truncating
// would print 30-degree text at 29 degrees (asin 0.5 comes out a hair
// under 30 in single precision).
LONG RadToDeg(FLOAT x) {
  const FLOAT d = x * 180.0f * 0.31830996f;
  return LONG(d < 0 ? d - 0.5f : d + 0.5f);
}

FLOAT DegToRad(LONG n) { return FLOAT(n) * 0.017453289f; }

FLOAT SineSeries(FLOAT x) {
  FLOAT sign = 1;
  if (x > kPi) {
    x -= kPi;
    sign = -1;
  }
  FLOAT sum = 0;
  LONG k = 0;
  for (LONG i = 1; i <= 19; i += 2, ++k) sum += (k % 2 ? -1.0f : 1.0f) * PowerInt(x, i) / Factorial(i);
  return sum * sign;
}

FLOAT CosineSeries(FLOAT x) {
  if (x > kPi) x = 6.283184f - x;
  return SineSeries(x + 1.570796f);
}

FLOAT SquareRootNewton(FLOAT x) {
  if (x <= 0) return 0;
  FLOAT r = x > 1 ? x : 1;
  for (;;) {
    const FLOAT next = (r + x / r) * 0.5f;
    if (!(next < r)) return r;
    r = next;
  }
}

FLOAT Hypotenuse(FLOAT a, FLOAT b) {
  if (a == 0) return AbsFloat(b);
  if (b == 0) return AbsFloat(a);
  const FLOAT s = a * a + b * b;
  return s == 1 ? s : SquareRootNewton(s);
}

FLOAT ArcTangent(FLOAT x) {
  const FLOAT b = (x > 1 || x < -1) ? 1 / x : x;
  FLOAT d = 0;
  for (LONG n = 10; n >= 1; --n) d = FLOAT(n * n) * b * b / (FLOAT(2 * n + 1) + d);
  const FLOAT t = b / (1 + d);
  if (x > 1) return 1.570796f - t;
  if (x < -1) return -1.570796f - t;
  return t;
}

FLOAT ArcSine(FLOAT x) {
  if (x == 1) return 1.570796f;
  if (x == -1) return -1.570796f;
  const FLOAT b = SquareRootNewton(1 - x * x);
  return b != 0 ? ArcTangent(x / b) : 0;
}

LONG VectorAngle(FLOAT a, FLOAT b) {
  if (b == 0) return a < 0 ? 180 : 0;
  if (a == 0) return b > 0 ? 90 : 270;
  const FLOAT r = Hypotenuse(a, b);
  const LONG f = RadToDeg(ArcSine(b / r));
  LONG angle = a / r < 0 ? 180 - f : f;
  if (angle < 0) angle += 360;
  return angle % 360;
}

void DecomposeFontTransform(FLOAT m11, FLOAT m12, FLOAT m21, FLOAT m22, TEXTFONT* tf) {
  const FLOAT sx = Hypotenuse(m11, m12), sy = Hypotenuse(m21, m22);
  const LONG a1 = VectorAngle(m11, -m12), a2 = VectorAngle(m21, -m22);
  tf->eScaleX = sx;
  tf->wAngle = WORD(a1);
  tf->eShearY = 0;
  LONG d = (a1 - a2) % 360;
  if (d < 0) d += 360;
  if (d == 90 || d == 270) {
    tf->eScaleY = d == 90 ? sy : -sy;
    tf->eShearX = 0;
  } else if (d == 0 || d == 180) {
    tf->eScaleY = 0;
    tf->eShearX = 0;
  } else {
    const FLOAT r = DegToRad(d);
    tf->eShearX = -(CosineSeries(r) * sy / sx);
    tf->eScaleY = SineSeries(r) * sy;
  }
}
