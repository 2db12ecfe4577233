// The option-type and option-value tables, the model identifiers and
// families, and the string table.
#include "optprobe/tables.h"

#include <cstring>

namespace optprobe {
namespace {

// One entry per option-type name a request may carry; bit is the mask MatchOptions hands back, and
// no entry uses 0, so 0 can only mean the name is unknown.
struct OptionBit {
  const char* name;
  uint32_t bit;
};
// Compared exactly, case included, in this order.
constexpr OptionBit kOptionBits[] = {
    {"VmqOptionTypeDevGenHostSystem", 0x1},          {"VmqOptionTypeDevGenScanner", 0x2},
    {"VmqOptionTypeDevGenCopier", 0x4},              {"VmqOptionTypeDevGenFax", 0x8},
    {"VmqOptionTypeDevGenHardDisk", 0x10},           {"VmqOptionTypeDevGenDuplexModule", 0x20},
    {"VmqOptionTypeDevGenFontCard", 0x80},           {"VmqOptionTypeDevGenOffsetCatch", 0x100},
    {"VmqOptionTypeDevGenFinisher", 0x200},          {"VmqOptionTypeDevGenFAXG4Kit", 0x1000},
    {"VmqITrayOffset", 0x10},                        {"VmqOptionTypeITrayMSI", 0x10000},
    {"VmqOptionTypeITrayHCF", 0x20000},              {"VmqOptionTypeITrayMulti", 0x40000},
    {"VmqOptionTypeOTrayOffsetCatch", 0x200000},     {"VmqOptionTypeOTrayPrinterMailbox", 0x400000},
    {"VmqOptionTypeOTrayDCMechSorter", 0x800000},    {"VmqOptionTypeOTraySide", 0x1000000},
    {"VmqOptionTypeOFinisherPunch", 0x2000000},      {"VmqOptionTypeOFinisherStaple", 0x4000000},
};

// One entry per option-value name: name is the request's spelling, plugin_name the shorter name
// the plug-in is asked for, and type picks which kind of value (boolean, integer or string) is
// read for it.
struct OptionValue {
  const char* name;
  const char* plugin_name;
  uint32_t type;
};
// MatchNewOptions walks this in order; for example "VmqOptionValuePrinterMemorySizeInMByte" yields
// "MemorySizeInMByte" with kInteger.
constexpr OptionValue kOptionValues[] = {
    {"VmqOptionValueFAXUnit", "FAXUnit", kBoolean},
    {"VmqOptionValueFAXISDNG4Kit", "FAXISDNG4Kit", kBoolean},
    {"VmqOptionValueFAXLineSwitchKit", "FAXLineSwitchKit", kBoolean},
    {"VmqOptionValuePrinterMemorySizeInKByte", "MemorySizeInKByte", kInteger},
    {"VmqOptionValuePrinterMemorySizeInMByte", "MemorySizeInMByte", kInteger},
    {"VmqOptionValueNumberOfInputTray", "NumberOfInputTray", kInteger},
    {"VmqOptionValueInputTrayIndex", "InputTrayIndex", kInteger},
    {"VmqOptionValueInputTrayType", "InputTrayType", kInteger},
    {"VmqOptionValueInputTrayMaxCapacityInSheets", "InputTrayMaxCapacityInSheets", kInteger},
    {"VmqOptionValueInputTrayCurrentLevelInPercent", "InputTrayCurrentLevelInPercent", kInteger},
    {"VmqOptionValueInputTrayMediaSize", "InputTrayMediaSize", kInteger},
    {"VmqOptionValueInputTrayMediaDirection", "InputTrayMediaDirection", kInteger},
    {"VmqOptionValuePrinterRomVersion", "PrinterRomVersion", kString},
    {"VmqOptionValueInputTrayName", "InputTrayName", kString},
    {"VmqOptionValueInputTrayDescription", "InputTrayDescription", kString},
};

// oid holds only the part after the arc, and string_id is the kTexts id of the model's name.
struct Model {
  const char* oid;
  int string_id;
};
// The trailing dot makes the prefix test stop at a whole arc, so a longer number that merely
// begins with the same digits does not match.
constexpr const char* kArc = "1.3.6.1.4.1.32473.";
// Every string_id here has an entry in kTexts (23 to 45), so LoadText on a found id never returns
// "".
constexpr Model kModels[] = {
    {"2.1.1.1.12", 23},
    {"1.11.93.1.6.4.1.1", 24},
    {"1.11.93.1.6.2.1.1", 25},
    {"1.11.93.1.6.2", 26},
    {"1.11.93.1.6.9.1.1", 27},
    {"1.11.93.1.6.9", 28},
    {"1.11.93.1.6.24.1", 29},
    {"1.11.93.1.6.24.1.1", 30},
    {"1.11.93.1.6.23.1", 31},
    {"1.11.93.1.6.23.1.1", 32},
    {"1.11.93.1.22.1.1", 35},
    {"1.11.93.1.22.1.1.1", 36},
    {"1.11.93.1.22.2.1", 37},
    {"1.11.93.1.22.2.1.1", 38},
    {"93.1.8.6.1", 40},
    {"93.1.8.6.1.1", 41},
    {"93.1.8.7.1", 42},
    {"93.1.8.7.1.1", 43},
    {"1.11.93.1.22.4.1", 44},
    {"1.11.93.1.22.4.1.1", 45},
};
// The second arc of the models that have two.
constexpr const char* kOtherArc = "1.3.6.1.4.1.258.300.127.1.32473.";

// The identifier without its arc ("" when it has neither arc); the
// second arc is allowed only for the "93.1.8" models.
std::string_view Tail(std::string_view oid) {
  // rfind(prefix, 0) == 0 is a prefix test; for example "1.3.6.1.4.1.32473.93.1.8.7.1.1" gives the
  // tail "93.1.8.7.1.1".
  if (oid.rfind(kArc, 0) == 0) return oid.substr(std::strlen(kArc));
  // The two arcs differ from their seventh number on, so at most one of the two prefix tests can
  // succeed.
  if (oid.rfind(kOtherArc, 0) == 0) {
    std::string_view t = oid.substr(std::strlen(kOtherArc));
    // Under the second arc a tail such as "1.11.93.1.22.4.1.1" falls through to the empty result,
    // so both lookups give 0 for it although the tables list that tail.
    if (t.rfind("93.1.8.", 0) == 0) return t;
  }
  // The empty view is what ModelStringId and ModelFamily test for before scanning.
  return {};
}

// Maps a tail to a family number; a tail in no entry, such as "2.1.1.1.12", is in no family and
// ModelFamily gives 0 for it.
struct Family {
  int number;
  const char* tail;
};
// Family 5 holds each "93.1.8" model under both arcs.
constexpr Family kFamilies[] = {
    {1, "1.11.93.1.6.2"},      {1, "1.11.93.1.6.2.1.1"},  {2, "1.11.93.1.6.9"},      {2, "1.11.93.1.6.9.1.1"},
    {3, "1.11.93.1.6.23.1"},   {3, "1.11.93.1.6.23.1.1"}, {4, "1.11.93.1.6.24.1"},   {4, "1.11.93.1.6.24.1.1"},
    {5, "93.1.8.7.1"},         {5, "93.1.8.7.1.1"},       {5, "93.1.8.6.1"},         {5, "93.1.8.6.1.1"},
    {5, "1.11.93.1.22.4.1"},   {5, "1.11.93.1.22.4.1.1"},
};

// id is the number LoadText is asked for; several ids share one title text, and entries with %s
// take a model's name, as the tests' boxes show.
struct Text {
  int id;
  const char* text;
};
constexpr Text kTexts[] = {
    {1, "Searching for a Printer"},
    {2, "The printer found at the port's address is not a %s printer."},
    {3, "Searching for a Printer"},
    {4, "The specified network printer is not a %s printer."},
    {5, "Searching for a Printer"},
    {6, "Invalid network address."},
    {7, "Searching for Printers"},
    {8, "%s printer cannot be found on the network."},
    {9, "Searching for a Printer"},
    {10, "Time out."},
    {11, "Searching for a Printer"},
    {12, "The printer port is not a network port; its configuration cannot be read automatically."},
    {13, "Retrieving Printer Information"},
    {14, "To retrieve configuration information, please select a printer."},
    {15, "Searching for a Printer"},
    {16, "Communication error. The operation cannot continue."},
    {17, "Auto Configuration"},
    {18, "Unexpected error.\nCannot perform the Auto Configuration."},
    {21, "\n\nDo you want to search for the %s printer in another way?"},
    {23, "PXL Laser 1200"},
    {24, "PXL Laser 1400"},
    {25, "PXL Laser 1600"},
    {26, "PXL Laser 1600 (B)"},
    {27, "PXL Laser 1800"},
    {28, "PXL Laser 1800 (B)"},
    {29, "PXL Laser 2000"},
    {30, "PXL Laser 2000 (B)"},
    {31, "PXL Laser 2200"},
    {32, "PXL Laser 2200 (B)"},
    {35, "PXL Document Centre 300"},
    {36, "PXL Document Centre 300 (B)"},
    {37, "PXL Document Centre 400"},
    {38, "PXL Document Centre 400 (B)"},
    {40, "PXL Production 6100"},
    {41, "PXL Production 6100 (B)"},
    {42, "PXL Production 7100"},
    {43, "PXL Production 7100 (B)"},
    {44, "PXL Document Centre 500"},
    {45, "PXL Document Centre 500 (B)"},
    {46, "PXL network"},
    {60, "The printer port is not a network port; the printer's network address cannot be retrieved."},
    {61, "Retrieving Network Printer Address"},
    {62, "To retrieve network printer address, please select a printer."},
    {63, "Retrieving Network Printer Address"},
    {64, "Unexpected error.\nCannot retrieve the network printer address."},
    {65, "\n\nDo you want to search for the network printer in another way?"},
};

}  // namespace

// Five full identifiers, each an arc followed by a tail ending in ".1.1"; the broadcast search
// adds them as filters in this order, as its test checks call by call.
const char* const kDiscoveryFilters[5] = {
    "1.3.6.1.4.1.258.300.127.1.32473.93.1.8.7.1.1", "1.3.6.1.4.1.32473.93.1.8.7.1.1",
    "1.3.6.1.4.1.258.300.127.1.32473.93.1.8.6.1.1", "1.3.6.1.4.1.32473.93.1.8.6.1.1",
    "1.3.6.1.4.1.32473.1.11.93.1.22.4.1.1"};

// Linear scan with exact comparison; the first entry with the name wins, and 0 means no entry
// matched.
uint32_t MatchOptions(std::string_view name) {
  for (const OptionBit& o : kOptionBits)
    if (name == o.name) return o.bit;
  return 0;
}

// type must point at writable storage: it is set on every path, to the entry's type on a match and
// to kNoValue otherwise, when the returned "" means no plug-in name.
const char* MatchNewOptions(std::string_view name, uint32_t* type) {
  for (const OptionValue& o : kOptionValues)
    if (name == o.name) {
      *type = o.type;
      return o.plugin_name;
    }
  *type = kNoValue;
  return "";
}

// For example "1.3.6.1.4.1.32473.93.1.8.7.1.1" gives tail "93.1.8.7.1.1" and so 43; 0 means the
// model is unknown.
int ModelStringId(std::string_view oid) {
  const std::string_view tail = Tail(oid);
  // An identifier under neither arc, or exactly an arc with nothing after it, gives an empty tail
  // and so 0 without a scan.
  if (tail.empty()) return 0;
  for (const Model& m : kModels)
    if (tail == m.oid) return m.string_id;
  return 0;
}

// Same tail rule as ModelStringId; "...32473.2.1.1.1.12" has string id 23 but family 0, while
// "...32473.93.1.8.6.1" gives 5.
int ModelFamily(std::string_view oid) {
  const std::string_view tail = Tail(oid);
  if (tail.empty()) return 0;
  for (const Family& f : kFamilies)
    if (tail == f.tail) return f.number;
  return 0;
}

// Returns the first text with the id; an id with no entry, such as 19 or 20, gives "" and never
// null.
const char* LoadText(int id) {
  for (const Text& t : kTexts)
    if (t.id == id) return t.text;
  return "";
}

}  // namespace optprobe
