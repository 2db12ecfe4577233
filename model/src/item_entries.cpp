// The item table: one row for every setting the driver manages, in the
// order in which defaults are built. Rows without a descriptor take their
// default and choices from the model description; the two format words have
// a fixed default; the rest are answered by the item providers.

#include <array>

#include "item_providers.h"
#include "model/defaults.h"

namespace {

// The one fixed default, shared by the rows for ids 336 and 1059: a 16-bit value marked
// FIXED_IS_DEFAULT.
constexpr FIXEDDEFAULT kFormatWordValue{FIXED_IS_DEFAULT, ITEMTYPE_U16, -1, {0x301}, nullptr};
// A fixed default with no provider function.
constexpr PROVIDERDESC kFormatWord{&kFormatWordValue, nullptr};
// No fixed default; every row pointing here is answered by StandardItemProvider.
constexpr PROVIDERDESC kProvided{nullptr, &StandardItemProvider};

// Each row pairs an item id with two members that start null, which ResetItemTable clears as
// listHandle and list, and with a descriptor: null for model-described items, kProvided or
// kFormatWord otherwise. Ids are not in numeric order (19 sits between 8 and 9, and 336 between
// 258 and 260), so lookups go through RowIndex rather than by position. No id may exceed
// ITEMID_LAST, and a duplicated id leaves only its later row findable. If ITEMENTRY_COUNT exceeds
// the rows written, the rest are zero with id 0, which FindItemEntry never returns.
ITEMENTRY gEntries[ITEMENTRY_COUNT] = {
    {1, nullptr, nullptr, &kProvided}, {2, nullptr, nullptr, &kProvided},
    {3, nullptr, nullptr, &kProvided}, {4, nullptr, nullptr, &kProvided},
    {5, nullptr, nullptr, &kProvided}, {6, nullptr, nullptr, &kProvided},
    {7, nullptr, nullptr, nullptr}, {8, nullptr, nullptr, nullptr},
    {19, nullptr, nullptr, &kProvided}, {9, nullptr, nullptr, &kProvided},
    {10, nullptr, nullptr, &kProvided}, {11, nullptr, nullptr, &kProvided},
    {12, nullptr, nullptr, &kProvided}, {13, nullptr, nullptr, nullptr},
    {14, nullptr, nullptr, nullptr}, {15, nullptr, nullptr, &kProvided},
    {16, nullptr, nullptr, nullptr}, {17, nullptr, nullptr, &kProvided},
    {18, nullptr, nullptr, nullptr}, {22, nullptr, nullptr, &kProvided},
    {23, nullptr, nullptr, nullptr}, {24, nullptr, nullptr, &kProvided},
    {25, nullptr, nullptr, &kProvided}, {257, nullptr, nullptr, &kProvided},
    {258, nullptr, nullptr, &kProvided}, {336, nullptr, nullptr, &kFormatWord},
    {260, nullptr, nullptr, nullptr}, {259, nullptr, nullptr, nullptr},
    {261, nullptr, nullptr, nullptr}, {262, nullptr, nullptr, nullptr},
    {332, nullptr, nullptr, nullptr}, {334, nullptr, nullptr, nullptr},
    {263, nullptr, nullptr, nullptr}, {264, nullptr, nullptr, nullptr},
    {265, nullptr, nullptr, nullptr}, {266, nullptr, nullptr, nullptr},
    {267, nullptr, nullptr, nullptr}, {268, nullptr, nullptr, nullptr},
    {269, nullptr, nullptr, nullptr}, {270, nullptr, nullptr, nullptr},
    {398, nullptr, nullptr, &kProvided}, {399, nullptr, nullptr, &kProvided},
    {382, nullptr, nullptr, nullptr}, {271, nullptr, nullptr, nullptr},
    {273, nullptr, nullptr, nullptr}, {396, nullptr, nullptr, nullptr},
    {274, nullptr, nullptr, nullptr}, {275, nullptr, nullptr, nullptr},
    {276, nullptr, nullptr, nullptr}, {277, nullptr, nullptr, nullptr},
    {333, nullptr, nullptr, nullptr}, {335, nullptr, nullptr, nullptr},
    {341, nullptr, nullptr, nullptr}, {342, nullptr, nullptr, nullptr},
    {343, nullptr, nullptr, nullptr}, {344, nullptr, nullptr, nullptr},
    {345, nullptr, nullptr, nullptr}, {352, nullptr, nullptr, nullptr},
    {416, nullptr, nullptr, nullptr}, {417, nullptr, nullptr, nullptr},
    {418, nullptr, nullptr, nullptr}, {419, nullptr, nullptr, nullptr},
    {420, nullptr, nullptr, nullptr}, {421, nullptr, nullptr, nullptr},
    {422, nullptr, nullptr, nullptr}, {423, nullptr, nullptr, nullptr},
    {397, nullptr, nullptr, nullptr}, {366, nullptr, nullptr, &kProvided},
    {358, nullptr, nullptr, &kProvided}, {359, nullptr, nullptr, nullptr},
    {367, nullptr, nullptr, nullptr}, {355, nullptr, nullptr, nullptr},
    {360, nullptr, nullptr, &kProvided}, {361, nullptr, nullptr, nullptr},
    {362, nullptr, nullptr, nullptr}, {400, nullptr, nullptr, nullptr},
    {363, nullptr, nullptr, nullptr}, {364, nullptr, nullptr, nullptr},
    {365, nullptr, nullptr, nullptr}, {371, nullptr, nullptr, nullptr},
    {404, nullptr, nullptr, nullptr}, {369, nullptr, nullptr, &kProvided},
    {370, nullptr, nullptr, &kProvided}, {403, nullptr, nullptr, &kProvided},
    {372, nullptr, nullptr, &kProvided}, {373, nullptr, nullptr, nullptr},
    {383, nullptr, nullptr, nullptr}, {356, nullptr, nullptr, nullptr},
    {374, nullptr, nullptr, &kProvided}, {375, nullptr, nullptr, nullptr},
    {376, nullptr, nullptr, nullptr}, {401, nullptr, nullptr, nullptr},
    {377, nullptr, nullptr, nullptr}, {378, nullptr, nullptr, nullptr},
    {379, nullptr, nullptr, nullptr}, {381, nullptr, nullptr, nullptr},
    {405, nullptr, nullptr, nullptr}, {380, nullptr, nullptr, &kProvided},
    {402, nullptr, nullptr, &kProvided}, {278, nullptr, nullptr, &kProvided},
    {279, nullptr, nullptr, &kProvided}, {330, nullptr, nullptr, &kProvided},
    {281, nullptr, nullptr, nullptr}, {282, nullptr, nullptr, nullptr},
    {283, nullptr, nullptr, nullptr}, {284, nullptr, nullptr, nullptr},
    {285, nullptr, nullptr, nullptr}, {286, nullptr, nullptr, nullptr},
    {287, nullptr, nullptr, nullptr}, {288, nullptr, nullptr, nullptr},
    {289, nullptr, nullptr, nullptr}, {290, nullptr, nullptr, nullptr},
    {291, nullptr, nullptr, nullptr}, {292, nullptr, nullptr, nullptr},
    {353, nullptr, nullptr, nullptr}, {354, nullptr, nullptr, nullptr},
    {384, nullptr, nullptr, nullptr}, {385, nullptr, nullptr, nullptr},
    {386, nullptr, nullptr, nullptr}, {387, nullptr, nullptr, nullptr},
    {388, nullptr, nullptr, nullptr}, {389, nullptr, nullptr, nullptr},
    {390, nullptr, nullptr, nullptr}, {391, nullptr, nullptr, nullptr},
    {392, nullptr, nullptr, nullptr}, {393, nullptr, nullptr, nullptr},
    {394, nullptr, nullptr, nullptr}, {395, nullptr, nullptr, nullptr},
    {294, nullptr, nullptr, nullptr}, {295, nullptr, nullptr, nullptr},
    {296, nullptr, nullptr, nullptr}, {297, nullptr, nullptr, nullptr},
    {298, nullptr, nullptr, nullptr}, {299, nullptr, nullptr, nullptr},
    {300, nullptr, nullptr, nullptr}, {301, nullptr, nullptr, nullptr},
    {302, nullptr, nullptr, nullptr}, {303, nullptr, nullptr, nullptr},
    {304, nullptr, nullptr, nullptr}, {305, nullptr, nullptr, nullptr},
    {306, nullptr, nullptr, nullptr}, {307, nullptr, nullptr, nullptr},
    {308, nullptr, nullptr, nullptr}, {309, nullptr, nullptr, nullptr},
    {310, nullptr, nullptr, nullptr}, {311, nullptr, nullptr, &kProvided},
    {315, nullptr, nullptr, &kProvided}, {312, nullptr, nullptr, &kProvided},
    {313, nullptr, nullptr, &kProvided}, {314, nullptr, nullptr, &kProvided},
    {316, nullptr, nullptr, nullptr}, {317, nullptr, nullptr, nullptr},
    {318, nullptr, nullptr, nullptr}, {319, nullptr, nullptr, nullptr},
    {320, nullptr, nullptr, nullptr}, {321, nullptr, nullptr, nullptr},
    {323, nullptr, nullptr, nullptr}, {324, nullptr, nullptr, nullptr},
    {325, nullptr, nullptr, nullptr}, {327, nullptr, nullptr, nullptr},
    {329, nullptr, nullptr, nullptr}, {331, nullptr, nullptr, nullptr},
    {512, nullptr, nullptr, nullptr}, {513, nullptr, nullptr, nullptr},
    {514, nullptr, nullptr, nullptr}, {515, nullptr, nullptr, nullptr},
    {516, nullptr, nullptr, nullptr}, {517, nullptr, nullptr, nullptr},
    {518, nullptr, nullptr, nullptr}, {519, nullptr, nullptr, nullptr},
    {520, nullptr, nullptr, nullptr}, {521, nullptr, nullptr, nullptr},
    {522, nullptr, nullptr, nullptr}, {523, nullptr, nullptr, nullptr},
    {524, nullptr, nullptr, nullptr}, {525, nullptr, nullptr, nullptr},
    {526, nullptr, nullptr, nullptr}, {527, nullptr, nullptr, nullptr},
    {528, nullptr, nullptr, nullptr}, {529, nullptr, nullptr, nullptr},
    {530, nullptr, nullptr, nullptr}, {531, nullptr, nullptr, nullptr},
    {532, nullptr, nullptr, nullptr}, {533, nullptr, nullptr, nullptr},
    {534, nullptr, nullptr, nullptr}, {535, nullptr, nullptr, nullptr},
    {536, nullptr, nullptr, nullptr}, {537, nullptr, nullptr, nullptr},
    {538, nullptr, nullptr, nullptr}, {539, nullptr, nullptr, nullptr},
    {540, nullptr, nullptr, nullptr}, {541, nullptr, nullptr, nullptr},
    {542, nullptr, nullptr, nullptr}, {543, nullptr, nullptr, nullptr},
    {544, nullptr, nullptr, nullptr}, {322, nullptr, nullptr, nullptr},
    {337, nullptr, nullptr, nullptr}, {1048, nullptr, nullptr, &kProvided},
    {1049, nullptr, nullptr, &kProvided}, {1059, nullptr, nullptr, &kFormatWord},
    {769, nullptr, nullptr, nullptr}, {770, nullptr, nullptr, nullptr},
    {771, nullptr, nullptr, nullptr}, {772, nullptr, nullptr, nullptr},
    {773, nullptr, nullptr, nullptr}, {774, nullptr, nullptr, nullptr},
    {775, nullptr, nullptr, nullptr}, {776, nullptr, nullptr, nullptr},
    {777, nullptr, nullptr, nullptr}, {778, nullptr, nullptr, nullptr},
    {779, nullptr, nullptr, nullptr}, {780, nullptr, nullptr, nullptr},
    {781, nullptr, nullptr, nullptr}, {782, nullptr, nullptr, nullptr},
    {783, nullptr, nullptr, nullptr}, {784, nullptr, nullptr, nullptr},
    {785, nullptr, nullptr, nullptr}, {786, nullptr, nullptr, nullptr},
    {787, nullptr, nullptr, nullptr}, {788, nullptr, nullptr, nullptr},
    {789, nullptr, nullptr, nullptr}, {790, nullptr, nullptr, nullptr},
    {791, nullptr, nullptr, nullptr}, {792, nullptr, nullptr, nullptr},
    {793, nullptr, nullptr, nullptr}, {794, nullptr, nullptr, nullptr},
    {795, nullptr, nullptr, nullptr}, {796, nullptr, nullptr, nullptr},
    {797, nullptr, nullptr, nullptr}, {798, nullptr, nullptr, nullptr},
    {801, nullptr, nullptr, nullptr}, {800, nullptr, nullptr, nullptr},
    {1027, nullptr, nullptr, &kProvided}, {1068, nullptr, nullptr, &kProvided},
    {1051, nullptr, nullptr, nullptr}, {1067, nullptr, nullptr, nullptr},
    {1028, nullptr, nullptr, nullptr}, {1029, nullptr, nullptr, nullptr},
    {1030, nullptr, nullptr, nullptr}, {1031, nullptr, nullptr, nullptr},
    {1032, nullptr, nullptr, nullptr}, {1061, nullptr, nullptr, nullptr},
    {1063, nullptr, nullptr, nullptr}, {1065, nullptr, nullptr, &kProvided},
    {1066, nullptr, nullptr, nullptr}, {1069, nullptr, nullptr, nullptr},
    {1070, nullptr, nullptr, nullptr}, {1025, nullptr, nullptr, nullptr},
    {1033, nullptr, nullptr, &kProvided}, {1034, nullptr, nullptr, &kProvided},
    {1035, nullptr, nullptr, &kProvided}, {1036, nullptr, nullptr, &kProvided},
    {1037, nullptr, nullptr, &kProvided}, {1038, nullptr, nullptr, &kProvided},
    {1039, nullptr, nullptr, &kProvided}, {1040, nullptr, nullptr, &kProvided},
    {1041, nullptr, nullptr, &kProvided}, {1042, nullptr, nullptr, &kProvided},
    {1043, nullptr, nullptr, &kProvided}, {1044, nullptr, nullptr, &kProvided},
    {1045, nullptr, nullptr, &kProvided}, {1046, nullptr, nullptr, &kProvided},
    {1047, nullptr, nullptr, &kProvided}, {1082, nullptr, nullptr, &kProvided},
    {1083, nullptr, nullptr, &kProvided}, {1084, nullptr, nullptr, &kProvided},
    {1085, nullptr, nullptr, &kProvided}, {1086, nullptr, nullptr, &kProvided},
    {1087, nullptr, nullptr, &kProvided}, {1088, nullptr, nullptr, &kProvided},
    {1089, nullptr, nullptr, &kProvided}, {1090, nullptr, nullptr, &kProvided},
    {1091, nullptr, nullptr, &kProvided}, {1092, nullptr, nullptr, &kProvided},
    {406, nullptr, nullptr, nullptr}, {407, nullptr, nullptr, nullptr},
    {408, nullptr, nullptr, nullptr}, {409, nullptr, nullptr, nullptr},
    {410, nullptr, nullptr, nullptr}, {411, nullptr, nullptr, nullptr},
    {412, nullptr, nullptr, nullptr}, {413, nullptr, nullptr, nullptr},
    {1093, nullptr, nullptr, nullptr}, {1094, nullptr, nullptr, &kProvided},
    {414, nullptr, nullptr, nullptr}, {415, nullptr, nullptr, &kProvided},
    {426, nullptr, nullptr, nullptr}, {427, nullptr, nullptr, nullptr},
    {428, nullptr, nullptr, &kProvided}, {429, nullptr, nullptr, nullptr},
    {430, nullptr, nullptr, &kProvided}, {431, nullptr, nullptr, &kProvided},
    {432, nullptr, nullptr, nullptr}, {1095, nullptr, nullptr, &kProvided},
    {1096, nullptr, nullptr, &kProvided}, {433, nullptr, nullptr, nullptr},
    {434, nullptr, nullptr, nullptr}, {435, nullptr, nullptr, nullptr},
    {436, nullptr, nullptr, nullptr}, {437, nullptr, nullptr, nullptr},
    {1097, nullptr, nullptr, nullptr}, {1118, nullptr, nullptr, &kProvided},
    {1119, nullptr, nullptr, &kProvided},
};

// Row index by identifier, built once: lookups happen on every validation.
struct RowIndex {
  // One slot per id from 0 to ITEMID_LAST, holding the row number or -1. The row numbers are
  // stored as short, so ITEMENTRY_COUNT must stay within its range.
  std::array<short, ITEMID_LAST + 1> row{};
  RowIndex() {
    // Filled with -1 first, so an id without a row maps to none rather than to row 0.
    row.fill(-1);
    // A later row overwrites an earlier one that has the same id.
    for (int i = 0; i < ITEMENTRY_COUNT; ++i) row[gEntries[i].id] = static_cast<short>(i);
  }
};

// A function-local static, built on the first call and reused afterwards; the language guards its
// initialization against concurrent first calls. It records the ids present at that moment and is
// never rebuilt, so ids in gEntries must not change once lookups begin.
const RowIndex& Index() {
  static const RowIndex index;
  return index;
}

}  // namespace

// Returns the table itself, writable and in build order; callers reach each row's list members
// through it.
ITEMENTRY* ItemEntries() { return gEntries; }

// Id 0 and ids above ITEMID_LAST return nullptr before any indexing. FindItemEntry(19) returns
// &gEntries[8], the ninth row, while FindItemEntry(20) returns nullptr because no row has id 20.
ITEMENTRY* FindItemEntry(ITEMID item) {
  if (item == 0 || item > ITEMID_LAST) return nullptr;
  short row = Index().row[item];
  return row < 0 ? nullptr : &gEntries[row];
}

// Clears listHandle and list in every row but leaves ids and descriptors alone, so the row index
// stays valid.
void ResetItemTable() {
  for (ITEMENTRY& entry : gEntries) {
    entry.listHandle = nullptr;
    entry.list = nullptr;
  }
}
