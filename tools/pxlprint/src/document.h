// The print host's document description: a small text format of a document,
// its pages, the settings each asks for and the drawing calls on them (the
// format is described in data/samples/README.md).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pxlprint {

// Settings a document, a page or the command line may ask for; unset ones
// come from the printer's defaults (or the level above).
struct Settings {
  std::optional<short> paper;        // DMPAPER code; DMPAPER_USER for a custom size
  std::optional<short> paperWidth;   // a custom size, 0.1 mm (with paper)
  std::optional<short> paperLength;
  std::optional<short> orientation;  // 1 portrait, 2 landscape
  std::optional<short> tray;         // dmDefaultSource code
  std::optional<short> duplex;       // 1 off, 2 long edge, 3 short edge
  std::optional<short> copies;
  std::optional<short> collate;      // 0 off, 1 on

  // `over` where it is set, else this.
  Settings With(const Settings& over) const;
  bool operator==(const Settings&) const = default;
};

// One drawing call of a page: its name, then its words sorted by kind:
// lengths in points (numbers), colours (#rrggbb, kept as 0x00bbggrr like a
// COLORREF) and option words, each in the order given.
struct Drawing {
  int line = 0;
  std::string call;
  std::vector<double> numbers;
  std::vector<unsigned> colours;
  std::vector<std::string> words;
};

struct Page {
  int line = 0;
  Settings settings;
  std::vector<Drawing> drawings;
};

struct Document {
  std::string name;
  Settings settings;  // for the whole document
  std::vector<Page> pages;
};

// Reads "key=value" (paper, orientation, tray, duplex, copies, collate) into
// `settings`; false with a message for a key or value it does not know. A
// paper is a name or "custom:WIDTHxLENGTH" in millimetres.
bool ParseSetting(const std::string& item, Settings* settings, std::string* error);

// Reads the words of a drawing call (its name first) into `drawing`; false
// with a message naming the call, the rule and the value it breaks.
bool ParseDrawing(const std::vector<std::string>& words, Drawing* drawing, std::string* error);

// Reads a description; false with "line N: what" in `error`.
bool ParseDocument(const std::string& text, Document* doc, std::string* error);
bool ReadDocumentFile(const std::string& path, Document* doc, std::string* error);

}  // namespace pxlprint
