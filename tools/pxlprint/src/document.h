// The print host's document description: a small text format of a document,
// its pages, the settings each asks for and the drawing calls on them (the
// format is described in data/samples/README.md).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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
  std::optional<short> trueType;     // dmTTOption: 1 download TrueType faces, 3 substitute printer fonts
  // Colour matching of the job: mode 0 off, 1 white point and gamma, 2 ICC
  // profiles; the white point 0-2 (5000, 6500, 9300 K); the gamma 0-4 (1.0
  // to 2.6); the profile of text and graphics and that of images (for images
  // "same" takes the text profile).
  std::optional<short> colorMatch;
  std::optional<short> whitePoint;
  std::optional<short> gamma;
  std::optional<std::string> profile;
  std::optional<std::string> imageProfile;

  // Whether any colour-matching setting is asked for.
  bool HasColorMatching() const { return colorMatch || whitePoint || gamma || profile || imageProfile; }
  // The user the spooler records as the job's owner; empty: a job without
  // an owner. Unset: the user running the host.
  std::optional<std::string> user;
  // The watermark of every page: a stored watermark of the printer's model
  // by its text or its number (1-20), or "none".
  std::optional<std::string> watermark;

  // Compression and fonts of the whole job, in the driver's own settings:
  // the JPEG quality code of images (0 none, 1 the best picture to 3 the
  // smallest), RLE compression of images (0 off, 1 on), and whether
  // downloaded fonts stay on the printer for the whole job (1) or are sent
  // again on every page (0).
  std::optional<short> jpeg;
  std::optional<short> rle;
  std::optional<short> fontsPerJob;
  bool HasCompressionOrFonts() const { return jpeg || rle || fontsPerJob; }

  // Page layout of the whole document (layout_settings.h): the driver's
  // items and their values, in the order given; pages per sheet and their
  // order, which make the N-up item together.
  std::vector<std::pair<unsigned short, unsigned short>> layoutItems;
  std::optional<short> pagesPerSheet;
  std::optional<short> pageOrder;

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
  std::vector<std::string> raw;  // the same words as written (text and face names keep their case)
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

// The word in lower case (ASCII letters).
std::string Lower(std::string s);
// The same into `out`, in the room it has.
void LowerInto(std::string_view word, std::string* out);

// Reads "key=value" (paper, orientation, tray, duplex, copies, collate,
// truetype, colormatch, whitepoint, gamma, profile, imageprofile, user,
// watermark, jpeg, rle, fonts, and the layout keys) into
// `settings`;
// false with a message for a key or value it does not know. A paper is a
// name or "custom:WIDTHxLENGTH" in millimetres; a profile is a path of at
// most 128 characters.
bool ParseSetting(const std::string& item, Settings* settings, std::string* error);

// A word of a line, in the line's text; a quoted word without its quotes.
struct LineWord {
  std::string_view text;
  bool quoted = false;
};

// Reads the words of a drawing call (its name first) into `drawing`; false
// with a message naming the call, the rule and the value it breaks. A word
// that was quoted is text, whatever it begins with.
bool ParseDrawing(std::span<const LineWord> words, Drawing* drawing, std::string* error);

// Reads a description a page at a time, so that what a job holds does not
// grow with its pages: first the document's line, up to the first page's,
// then each page whole as it is asked for, in storage that the next page
// takes over. A line it refuses stops it with "line N: what" (after the
// file's path when it reads a file); a line is refused only when the pages
// before it have been given.
class DocumentReader {
 public:
  DocumentReader() = default;
  ~DocumentReader();
  DocumentReader(const DocumentReader&) = delete;
  DocumentReader& operator=(const DocumentReader&) = delete;

  // The description in the file, read a block at a time (a pipe as it
  // comes, a folder as an empty description); the files its calls read are
  // found relative to the file's folder.
  bool Open(const std::string& path, std::string* error);
  // The description in `text`, which the caller keeps while it reads.
  bool Start(std::string_view text, std::string* error);

  // The document's name and settings (its pages are not kept here).
  const Document& document() const { return doc_; }
  // The settings of the page that Next gives next.
  const Settings& NextSettings() const { return next_.settings; }
  // The next page, valid until the next call; null at the end of the
  // description, and null with `error` set at a line it refuses.
  const Page* Next(std::string* error);

 private:
  bool ReadHead(std::string* error);
  bool ReadLine(std::string_view* line, std::string* error);
  bool Fill(std::string* error);
  bool PageLine(std::string* why);
  Drawing& NewDrawing();
  bool Fail(const std::string& what, std::string* error, bool atLine = true) const;

  int fd_ = -1;              // the file while it has more to read
  std::string path_;         // the file's, for its messages; empty for a text
  std::string folder_;       // the files of the calls are found there
  std::string buffer_;       // the file's bytes read and not yet taken
  std::string_view text_;    // the description's bytes at hand
  size_t at_ = 0;            // where the next line starts in text_
  size_t scanned_ = 0;       // text_ from at_ this far holds no line end
  int line_ = 0;             // the number of the line read last
  bool seenDocument_ = false;
  bool pending_ = false;     // a page line was read whose page comes next
  Document doc_;
  Page next_;                // that page's line and settings
  Page page_;                // the page given last
  std::vector<Drawing> spare_;  // calls of longer pages, kept for their room
  std::vector<LineWord> words_;
};

// Reads a whole description; false with "line N: what" in `error`.
bool ParseDocument(const std::string& text, Document* doc, std::string* error);
// File names of the calls that read files, made relative to `folder` (the
// document's own) unless absolute.
void ResolveDocumentFiles(Document* doc, const std::string& folder);
void ResolvePageFiles(Page* page, const std::string& folder);
bool ReadDocumentFile(const std::string& path, Document* doc, std::string* error);

}  // namespace pxlprint
