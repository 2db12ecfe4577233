// The look-up table mode of a scanner profile: the 'A2B0' table's input
// tables become the input curves, and its colour table, output tables and
// connection space are folded into one 17 x 17 x 17 table of linear sRGB.
// The table's own 3 x 3 matrix is not used.
#include <cmath>

#include "colour/colour_space.h"
#include "colour/icc_reader.h"
#include "kernel/global_memory.h"

namespace icc {

ULONGLONG LutTagBytes(const BYTE* p, ULONGLONG available) {
  if (available < 4) return 0;
  const DWORD type = Be32(p);
  if (type != Sig("mft1") && type != Sig("mft2")) return 0;
  const bool sixteen = type == Sig("mft2");
  const ULONGLONG header = sixteen ? kLutHeaderBytes : kLutHeaderBytes - 4;
  if (available < header) return 0;
  if (p[8] != 3 || p[9] != 3 || p[10] < 2) return 0;
  const ULONGLONG eb = sixteen ? 2 : 1;
  const ULONGLONG grid = p[10];
  const ULONGLONG inputs = sixteen ? Be16(p + 48) : 256;
  const ULONGLONG outputs = sixteen ? Be16(p + 50) : 256;
  if (inputs < 2 || outputs < 2) return 0;
  return header + 3 * inputs * eb + grid * grid * grid * 3 * eb + 3 * outputs * eb;
}

namespace {

constexpr double kD50[3] = {0.9642, 1.0, 0.8294};
constexpr int kOutputEntries = 4096;

struct LutLayout {
  int entryBytes;    // 1 for 'mft1', 2 for 'mft2'
  ULONGLONG grid;    // grid points a side
  ULONGLONG inputs;  // entries of each input table
  ULONGLONG outputs; // entries of each output table
  const BYTE* inputTables;
  const BYTE* clut;
  const BYTE* outputTables;
};

// The layout of the table, every part of it inside the tag (sizes in 64
// bits), three channels in and out and at least two grid points and two
// table entries; false otherwise.
bool ReadLayout(const Buffer& lut, LutLayout* l) {
  const BYTE* p = lut.data();
  const ULONGLONG bytes = LutTagBytes(p, lut.size());
  if (bytes == 0 || bytes > lut.size()) return false;
  const bool sixteen = Be32(p) == Sig("mft2");
  const ULONGLONG header = sixteen ? 52 : 48;
  l->entryBytes = sixteen ? 2 : 1;
  l->grid = p[10];
  l->inputs = sixteen ? Be16(p + 48) : 256;
  l->outputs = sixteen ? Be16(p + 50) : 256;
  l->inputTables = p + header;
  l->clut = l->inputTables + 3 * l->inputs * ULONGLONG(l->entryBytes);
  l->outputTables = l->clut + l->grid * l->grid * l->grid * 3 * ULONGLONG(l->entryBytes);
  return true;
}

// CIE L*a*b* (D50) to XYZ.
void LabToXyz(double L, double a, double b, double xyz[3]) {
  const double fy = (L + 16) / 116;
  const double fx = fy + a / 500;
  const double fz = fy - b / 200;
  auto inverse = [](double f) { return f > 0.206893 ? f * f * f : (f - 16.0 / 116) / 7.787; };
  xyz[0] = kD50[0] * inverse(fx);
  xyz[1] = kD50[1] * (L < 8 ? L / 903.3 : fy * fy * fy);
  xyz[2] = kD50[2] * inverse(fz);
}

}  // namespace

LONG LoadLutProfile(const Buffer& lut, const double white[3], bool labPcs, COLORMATCH* cm) {
  LutLayout l;
  if (!ReadLayout(lut, &l)) return ICC_READ_ERROR;
  const ULONGLONG eb = ULONGLONG(l.entryBytes);
  for (int c = 0; c < 3; ++c) Resample16(l.inputTables + c * l.inputs * eb, l.entryBytes, l.inputs, 256, cm->awCurve[c]);
  Buffer outputCurves(3 * kOutputEntries * sizeof(WORD));
  auto* table = static_cast<WORD*>(GlobalAlloc(GPTR, COLORMATCH_LUT_ENTRIES * sizeof(WORD)));
  if (outputCurves.data() == nullptr || table == nullptr) {
    if (table != nullptr) GlobalFree(table);
    return ICC_NO_MEMORY;
  }
  auto* out = reinterpret_cast<WORD*>(outputCurves.data());
  for (int c = 0; c < 3; ++c) {
    Resample16(l.outputTables + c * l.outputs * eb, l.entryBytes, l.outputs, kOutputEntries, out + c * kOutputEntries);
  }
  colour::Matrix3 a;
  if (!colour::AdaptationToSrgb(white, a)) {
    GlobalFree(table);
    return ICC_READ_ERROR;
  }
  const double toWhite[3] = {white[0] / kD50[0], white[1] / kD50[1], white[2] / kD50[2]};

  const ULONGLONG g = l.grid;
  auto clutValue = [&](ULONGLONG index) -> double {
    return l.entryBytes == 2 ? Be16(l.clut + 2 * index) : l.clut[index] * 256.0;
  };
  WORD* node = table;
  for (int r = 0; r < COLORMATCH_GRID; ++r) {
    for (int gr = 0; gr < COLORMATCH_GRID; ++gr) {
      for (int b = 0; b < COLORMATCH_GRID; ++b, node += 3) {
        // The cell of the profile's grid holding (r, g, b) / 16; the far
        // edge is the last cell at fraction 1.
        ULONGLONG cell[3];
        double frac[3];
        const int at[3] = {r, gr, b};
        for (int c = 0; c < 3; ++c) {
          const double x = at[c] / 16.0 * double(g - 1);
          cell[c] = ULONGLONG(x) > g - 2 ? g - 2 : ULONGLONG(x);
          frac[c] = x - double(cell[c]);
        }
        const ULONGLONG base = ((cell[0] * g + cell[1]) * g + cell[2]) * 3;
        double v[3];
        colour::Tetrahedral<double>(
            [&](int dr, int dg, int db, int k) {
              return clutValue(base + ((ULONGLONG(dr) * g + ULONGLONG(dg)) * g + ULONGLONG(db)) * 3 + ULONGLONG(k));
            },
            frac[0], frac[1], frac[2], 1.0, v);
        double pcs[3];
        for (int k = 0; k < 3; ++k) {
          const double rounded = std::round(v[k]);
          const int index = int((rounded < 0 ? 0 : (rounded > 65535 ? 65535 : rounded)) / 16);
          pcs[k] = out[k * kOutputEntries + index];
        }
        double xyz[3];
        if (labPcs) {
          LabToXyz(pcs[0] * 0.0015318627450980394, pcs[1] / 256 - 128, pcs[2] / 256 - 128, xyz);
        } else {
          for (int k = 0; k < 3; ++k) xyz[k] = pcs[k] / 32768;
        }
        for (int k = 0; k < 3; ++k) xyz[k] *= toWhite[k];
        for (int k = 0; k < 3; ++k) {
          // Written so that a value that is not a number (a white far off
          // the locus) becomes 0 rather than undefined.
          const double s = std::round((a[k][0] * xyz[0] + a[k][1] * xyz[1] + a[k][2] * xyz[2]) * 65535);
          node[k] = WORD(!(s > 0) ? 0 : (s > 65535 ? 65535 : s));
        }
      }
    }
  }
  cm->pLut = table;
  cm->lMode = COLORMATCH_LUT;
  return ICC_OK;
}

}  // namespace icc
