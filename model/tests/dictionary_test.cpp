// Walks the whole identifier dictionary: for every item, the record and
// bytes it occupies, its type and size, and a set-then-get round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/items.h"

namespace {

// Expected placement of one item: which of the two records holds it, where it starts, its type and
// its width. Each test checks GetItemValue and SetItemValue against these rows, so a row that
// disagrees with the code fails the walk.
struct ItemRow {
  // Identifier handed to GetItemValue and SetItemValue. The range it falls in picks the bit,
  // balance and counting rules used below.
  ITEMID id;
  // True selects the PRINTERDATA record and false the DRVDEVMODE record. The last test requires it
  // to be true exactly for identifiers from 769 up.
  bool inPrinterData;
  // Byte offset from the start of the selected record. Item 14 breaks the rule: its row gives 90
  // and 4 bytes, but its value lies in bytes 90–91 and 96–97, which are also the bytes of items 20
  // and 21.
  WORD offset;
  // Type code that GetItemValue must report and that SetItemValue is given.
  WORD type;
  WORD bytes;  // field bytes; for bit items the word holding the bit
  BYTE bit;    // bit number of a bit item, byte number of a balance item
};

// As the layout tables give them.
constexpr ItemRow kRows[] = {
    {1, false, 0, ITEMTYPE_WTEXT, 64, 0},
    {2, false, 64, ITEMTYPE_U16, 2, 0},
    {3, false, 66, ITEMTYPE_U16, 2, 0},
    {4, false, 68, ITEMTYPE_U16, 2, 0},
    {5, false, 70, ITEMTYPE_U16, 2, 0},
    {6, false, 72, ITEMTYPE_U32, 4, 0},
    {7, false, 76, ITEMTYPE_I16, 2, 0},
    {8, false, 78, ITEMTYPE_I16, 2, 0},
    {9, false, 80, ITEMTYPE_I16, 2, 0},
    {10, false, 82, ITEMTYPE_I16, 2, 0},
    {11, false, 84, ITEMTYPE_I16, 2, 0},
    {12, false, 86, ITEMTYPE_I16, 2, 0},
    {13, false, 88, ITEMTYPE_I16, 2, 0},
    {14, false, 90, ITEMTYPE_U32, 4, 0},
    {15, false, 92, ITEMTYPE_I16, 2, 0},
    {16, false, 94, ITEMTYPE_I16, 2, 0},
    {17, false, 98, ITEMTYPE_I16, 2, 0},
    {18, false, 100, ITEMTYPE_BOOL, 2, 0},
    {19, false, 102, ITEMTYPE_WTEXT, 64, 0},
    {20, false, 90, ITEMTYPE_I16, 2, 0},
    {21, false, 96, ITEMTYPE_I16, 2, 0},
    {22, false, 188, ITEMTYPE_U32, 4, 0},
    {23, false, 192, ITEMTYPE_U32, 4, 0},
    {24, false, 196, ITEMTYPE_U32, 4, 0},
    {25, false, 200, ITEMTYPE_U32, 4, 0},
    {257, false, 222, ITEMTYPE_U16, 2, 0},
    {258, false, 224, ITEMTYPE_WTEXT, 64, 0},
    {259, false, 296, ITEMTYPE_BOOL, 4, 0},
    {260, false, 292, ITEMTYPE_BOOL, 4, 0},
    {261, false, 300, ITEMTYPE_U16, 2, 0},
    {262, false, 304, ITEMTYPE_BOOL, 4, 0},
    {263, false, 316, ITEMTYPE_U16, 2, 0},
    {264, false, 318, ITEMTYPE_U16, 2, 0},
    {265, false, 320, ITEMTYPE_U16, 2, 0},
    {266, false, 324, ITEMTYPE_BOOL, 4, 0},
    {267, false, 328, ITEMTYPE_U16, 2, 0},
    {268, false, 330, ITEMTYPE_U16, 2, 0},
    {269, false, 332, ITEMTYPE_U16, 2, 0},
    {270, false, 334, ITEMTYPE_U16, 2, 0},
    {271, false, 348, ITEMTYPE_BOOL, 4, 0},
    {273, false, 352, ITEMTYPE_BOOL, 4, 0},
    {274, false, 358, ITEMTYPE_U16, 2, 0},
    {275, false, 368, ITEMTYPE_U16, 2, 0},
    {276, false, 370, ITEMTYPE_U16, 2, 0},
    {277, false, 372, ITEMTYPE_U16, 2, 0},
    {278, false, 380, ITEMTYPE_U16, 2, 0},
    {279, false, 384, ITEMTYPE_U32, 4, 0},
    {281, false, 390, ITEMTYPE_I16, 2, 0},
    {282, false, 392, ITEMTYPE_I16, 2, 0},
    {283, false, 394, ITEMTYPE_I16, 2, 0},
    {284, false, 388, ITEMTYPE_I16, 2, 0},
    {285, false, 398, ITEMTYPE_I16, 2, 0},
    {286, false, 400, ITEMTYPE_I16, 2, 0},
    {287, false, 402, ITEMTYPE_I16, 2, 0},
    {288, false, 396, ITEMTYPE_I16, 2, 0},
    {289, false, 406, ITEMTYPE_I16, 2, 0},
    {290, false, 408, ITEMTYPE_I16, 2, 0},
    {291, false, 410, ITEMTYPE_I16, 2, 0},
    {292, false, 404, ITEMTYPE_I16, 2, 0},
    {294, false, 440, ITEMTYPE_U16, 2, 0},
    {295, false, 436, ITEMTYPE_BOOL, 4, 0},
    {296, false, 444, ITEMTYPE_U32, 4, 0},
    {297, false, 444, ITEMTYPE_U32, 4, 1},
    {298, false, 444, ITEMTYPE_U32, 4, 2},
    {299, false, 448, ITEMTYPE_U32, 4, 0},
    {300, false, 448, ITEMTYPE_U32, 4, 1},
    {301, false, 448, ITEMTYPE_U32, 4, 2},
    {302, false, 452, ITEMTYPE_U32, 4, 0},
    {303, false, 452, ITEMTYPE_U32, 4, 1},
    {304, false, 452, ITEMTYPE_U32, 4, 2},
    {305, false, 456, ITEMTYPE_U32, 4, 0},
    {306, false, 456, ITEMTYPE_U32, 4, 1},
    {307, false, 456, ITEMTYPE_U32, 4, 2},
    {308, false, 460, ITEMTYPE_U16, 2, 0},
    {309, false, 462, ITEMTYPE_U16, 2, 0},
    {310, false, 464, ITEMTYPE_U16, 2, 0},
    {311, false, 724, ITEMTYPE_BOOL, 4, 0},
    {312, false, 988, ITEMTYPE_BOOL, 4, 0},
    {313, false, 992, ITEMTYPE_BOOL, 4, 0},
    {314, false, 728, ITEMTYPE_WTEXT, 258, 0},
    {315, false, 466, ITEMTYPE_WTEXT, 258, 0},
    {316, false, 996, ITEMTYPE_BOOL, 4, 0},
    {317, false, 1000, ITEMTYPE_BOOL, 4, 0},
    {318, false, 1004, ITEMTYPE_BOOL, 4, 0},
    {319, false, 1008, ITEMTYPE_BOOL, 4, 0},
    {320, false, 1012, ITEMTYPE_BOOL, 4, 0},
    {321, false, 1016, ITEMTYPE_BOOL, 4, 0},
    {322, false, 1020, ITEMTYPE_U16, 2, 0},
    {323, false, 1024, ITEMTYPE_BOOL, 4, 0},
    {324, false, 1028, ITEMTYPE_BOOL, 4, 0},
    {325, false, 1032, ITEMTYPE_BOOL, 4, 0},
    {326, false, 1036, ITEMTYPE_BOOL, 4, 0},
    {327, false, 1040, ITEMTYPE_BOOL, 4, 0},
    {328, false, 1044, ITEMTYPE_BOOL, 4, 0},
    {329, false, 1048, ITEMTYPE_U16, 2, 0},
    {330, false, 376, ITEMTYPE_BOOL, 4, 0},
    {331, false, 1976, ITEMTYPE_BOOL, 4, 0},
    {332, false, 308, ITEMTYPE_U16, 2, 0},
    {333, false, 1098, ITEMTYPE_U16, 2, 0},
    {334, false, 312, ITEMTYPE_BOOL, 4, 0},
    {335, false, 1100, ITEMTYPE_U16, 2, 0},
    {336, false, 220, ITEMTYPE_U16, 2, 0},
    {337, false, 1052, ITEMTYPE_BOOL, 4, 0},
    {341, false, 1056, ITEMTYPE_U16, 2, 0},
    {342, false, 1058, ITEMTYPE_U16, 2, 0},
    {343, false, 1060, ITEMTYPE_U16, 2, 0},
    {344, false, 1062, ITEMTYPE_U16, 2, 0},
    {345, false, 1064, ITEMTYPE_U16, 2, 0},
    {352, false, 1066, ITEMTYPE_U16, 2, 0},
    {353, false, 362, ITEMTYPE_U16, 2, 0},
    {354, false, 364, ITEMTYPE_BOOL, 4, 0},
    {355, false, 1392, ITEMTYPE_U16, 2, 0},
    {356, false, 1698, ITEMTYPE_U16, 2, 0},
    {357, false, 1984, ITEMTYPE_WTEXT, 49, 0},
    {358, false, 1104, ITEMTYPE_WTEXT, 130, 0},
    {359, false, 1234, ITEMTYPE_BOOL, 4, 0},
    {360, false, 1238, ITEMTYPE_WTEXT, 128, 0},
    {361, false, 1366, ITEMTYPE_U16, 2, 0},
    {362, false, 1368, ITEMTYPE_U16, 2, 0},
    {363, false, 1374, ITEMTYPE_I16, 2, 0},
    {364, false, 1376, ITEMTYPE_I32, 4, 0},
    {365, false, 1380, ITEMTYPE_I32, 4, 0},
    {366, false, 1102, ITEMTYPE_U16, 2, 0},
    {367, false, 1388, ITEMTYPE_BOOL, 4, 0},
    {369, false, 1370, ITEMTYPE_U32, 4, 0},
    {370, false, 1404, ITEMTYPE_U32, 4, 0},
    {371, false, 1396, ITEMTYPE_BOOL, 4, 0},
    {372, false, 1410, ITEMTYPE_WTEXT, 130, 0},
    {373, false, 1540, ITEMTYPE_BOOL, 4, 0},
    {374, false, 1544, ITEMTYPE_WTEXT, 128, 0},
    {375, false, 1672, ITEMTYPE_U16, 2, 0},
    {376, false, 1674, ITEMTYPE_U16, 2, 0},
    {377, false, 1680, ITEMTYPE_I16, 2, 0},
    {378, false, 1682, ITEMTYPE_I32, 4, 0},
    {379, false, 1686, ITEMTYPE_I32, 4, 0},
    {380, false, 1676, ITEMTYPE_U32, 4, 0},
    {381, false, 1700, ITEMTYPE_BOOL, 4, 0},
    {382, false, 344, ITEMTYPE_U16, 2, 0},
    {383, false, 1694, ITEMTYPE_BOOL, 4, 0},
    {384, false, 414, ITEMTYPE_I16, 2, 0},
    {385, false, 416, ITEMTYPE_I16, 2, 0},
    {386, false, 418, ITEMTYPE_I16, 2, 0},
    {387, false, 412, ITEMTYPE_I16, 2, 0},
    {388, false, 422, ITEMTYPE_I16, 2, 0},
    {389, false, 424, ITEMTYPE_I16, 2, 0},
    {390, false, 426, ITEMTYPE_I16, 2, 0},
    {391, false, 420, ITEMTYPE_I16, 2, 0},
    {392, false, 430, ITEMTYPE_I16, 2, 0},
    {393, false, 432, ITEMTYPE_I16, 2, 0},
    {394, false, 434, ITEMTYPE_I16, 2, 0},
    {395, false, 428, ITEMTYPE_I16, 2, 0},
    {396, false, 356, ITEMTYPE_U16, 2, 0},
    {397, false, 360, ITEMTYPE_U16, 2, 0},
    {398, false, 336, ITEMTYPE_U32, 4, 0},
    {399, false, 340, ITEMTYPE_U32, 4, 0},
    {400, false, 1400, ITEMTYPE_U32, 4, 0},
    {401, false, 1704, ITEMTYPE_U32, 4, 0},
    {402, false, 1708, ITEMTYPE_U32, 4, 0},
    {403, false, 1408, ITEMTYPE_U16, 2, 0},
    {404, false, 1384, ITEMTYPE_BOOL, 4, 0},
    {405, false, 1690, ITEMTYPE_BOOL, 4, 0},
    {406, false, 1728, ITEMTYPE_U16, 2, 0},
    {407, false, 1730, ITEMTYPE_U16, 2, 0},
    {408, false, 1732, ITEMTYPE_U16, 2, 0},
    {409, false, 1734, ITEMTYPE_U16, 2, 0},
    {410, false, 1736, ITEMTYPE_U16, 2, 0},
    {411, false, 1738, ITEMTYPE_U16, 2, 0},
    {412, false, 1740, ITEMTYPE_BOOL, 4, 0},
    {413, false, 1744, ITEMTYPE_U16, 2, 0},
    {414, false, 1746, ITEMTYPE_U16, 2, 0},
    {415, false, 1748, ITEMTYPE_WTEXT, 66, 0},
    {416, false, 1068, ITEMTYPE_U16, 2, 0},
    {417, false, 1072, ITEMTYPE_BOOL, 4, 0},
    {418, false, 1076, ITEMTYPE_U16, 2, 0},
    {419, false, 1080, ITEMTYPE_BOOL, 4, 0},
    {420, false, 1084, ITEMTYPE_U16, 2, 0},
    {421, false, 1088, ITEMTYPE_BOOL, 4, 0},
    {422, false, 1092, ITEMTYPE_BOOL, 4, 0},
    {423, false, 1096, ITEMTYPE_U16, 2, 0},
    {426, false, 1814, ITEMTYPE_U16, 2, 0},
    {427, false, 1816, ITEMTYPE_BOOL, 4, 0},
    {428, false, 1820, ITEMTYPE_WTEXT, 50, 0},
    {429, false, 1870, ITEMTYPE_U16, 2, 0},
    {430, false, 1872, ITEMTYPE_WTEXT, 66, 0},
    {431, false, 1938, ITEMTYPE_WTEXT, 10, 0},
    {432, false, 1948, ITEMTYPE_BOOL, 4, 0},
    {433, false, 1952, ITEMTYPE_BOOL, 4, 0},
    {434, false, 1956, ITEMTYPE_BOOL, 4, 0},
    {435, false, 1960, ITEMTYPE_U16, 2, 0},
    {436, false, 1962, ITEMTYPE_U16, 2, 0},
    {437, false, 1964, ITEMTYPE_BOOL, 4, 0},
    {448, false, 1720, ITEMTYPE_BOOL, 4, 0},
    {449, false, 1720, ITEMTYPE_BOOL, 4, 1},
    {450, false, 1720, ITEMTYPE_BOOL, 4, 2},
    {451, false, 1720, ITEMTYPE_BOOL, 4, 3},
    {452, false, 1720, ITEMTYPE_BOOL, 4, 4},
    {453, false, 1720, ITEMTYPE_BOOL, 4, 5},
    {454, false, 1720, ITEMTYPE_BOOL, 4, 6},
    {455, false, 1720, ITEMTYPE_BOOL, 4, 7},
    {456, false, 1720, ITEMTYPE_BOOL, 4, 8},
    {457, false, 1720, ITEMTYPE_BOOL, 4, 9},
    {458, false, 1720, ITEMTYPE_BOOL, 4, 10},
    {459, false, 1720, ITEMTYPE_BOOL, 4, 11},
    {460, false, 1720, ITEMTYPE_BOOL, 4, 12},
    {461, false, 1720, ITEMTYPE_BOOL, 4, 13},
    {462, false, 1720, ITEMTYPE_BOOL, 4, 14},
    {463, false, 1720, ITEMTYPE_BOOL, 4, 15},
    {464, false, 1720, ITEMTYPE_BOOL, 4, 16},
    {465, false, 1720, ITEMTYPE_BOOL, 4, 17},
    {466, false, 1720, ITEMTYPE_BOOL, 4, 18},
    {467, false, 1720, ITEMTYPE_BOOL, 4, 19},
    {468, false, 1720, ITEMTYPE_BOOL, 4, 20},
    {469, false, 1720, ITEMTYPE_BOOL, 4, 21},
    {470, false, 1720, ITEMTYPE_BOOL, 4, 22},
    {471, false, 1720, ITEMTYPE_BOOL, 4, 23},
    {472, false, 1720, ITEMTYPE_BOOL, 4, 24},
    {473, false, 1720, ITEMTYPE_BOOL, 4, 25},
    {474, false, 1720, ITEMTYPE_BOOL, 4, 26},
    {475, false, 1720, ITEMTYPE_BOOL, 4, 27},
    {476, false, 1720, ITEMTYPE_BOOL, 4, 28},
    {477, false, 1720, ITEMTYPE_BOOL, 4, 29},
    {478, false, 1720, ITEMTYPE_BOOL, 4, 30},
    {479, false, 1720, ITEMTYPE_BOOL, 4, 31},
    {480, false, 1724, ITEMTYPE_BOOL, 4, 0},
    {481, false, 1724, ITEMTYPE_BOOL, 4, 1},
    {482, false, 1724, ITEMTYPE_BOOL, 4, 2},
    {483, false, 1724, ITEMTYPE_BOOL, 4, 3},
    {484, false, 1724, ITEMTYPE_BOOL, 4, 4},
    {485, false, 1724, ITEMTYPE_BOOL, 4, 5},
    {486, false, 1724, ITEMTYPE_BOOL, 4, 6},
    {487, false, 1724, ITEMTYPE_BOOL, 4, 7},
    {488, false, 1724, ITEMTYPE_BOOL, 4, 8},
    {489, false, 1724, ITEMTYPE_BOOL, 4, 9},
    {490, false, 1724, ITEMTYPE_BOOL, 4, 10},
    {491, false, 1724, ITEMTYPE_BOOL, 4, 11},
    {492, false, 1724, ITEMTYPE_BOOL, 4, 12},
    {493, false, 1724, ITEMTYPE_BOOL, 4, 13},
    {494, false, 1724, ITEMTYPE_BOOL, 4, 14},
    {495, false, 1724, ITEMTYPE_BOOL, 4, 15},
    {496, false, 1724, ITEMTYPE_BOOL, 4, 16},
    {497, false, 1724, ITEMTYPE_BOOL, 4, 17},
    {498, false, 1724, ITEMTYPE_BOOL, 4, 18},
    {499, false, 1724, ITEMTYPE_BOOL, 4, 19},
    {500, false, 1724, ITEMTYPE_BOOL, 4, 20},
    {501, false, 1724, ITEMTYPE_BOOL, 4, 21},
    {502, false, 1724, ITEMTYPE_BOOL, 4, 22},
    {503, false, 1724, ITEMTYPE_BOOL, 4, 23},
    {504, false, 1724, ITEMTYPE_BOOL, 4, 24},
    {505, false, 1724, ITEMTYPE_BOOL, 4, 25},
    {506, false, 1724, ITEMTYPE_BOOL, 4, 26},
    {507, false, 1724, ITEMTYPE_BOOL, 4, 27},
    {508, false, 1724, ITEMTYPE_BOOL, 4, 28},
    {509, false, 1724, ITEMTYPE_BOOL, 4, 29},
    {510, false, 1724, ITEMTYPE_BOOL, 4, 30},
    {511, false, 1724, ITEMTYPE_BOOL, 4, 31},
    {512, false, 1716, ITEMTYPE_BOOL, 4, 0},
    {513, false, 1716, ITEMTYPE_BOOL, 4, 1},
    {514, false, 1716, ITEMTYPE_BOOL, 4, 2},
    {515, false, 1716, ITEMTYPE_BOOL, 4, 3},
    {516, false, 1716, ITEMTYPE_BOOL, 4, 4},
    {517, false, 1716, ITEMTYPE_BOOL, 4, 5},
    {518, false, 1716, ITEMTYPE_BOOL, 4, 6},
    {519, false, 1716, ITEMTYPE_BOOL, 4, 7},
    {520, false, 1716, ITEMTYPE_BOOL, 4, 8},
    {521, false, 1716, ITEMTYPE_BOOL, 4, 9},
    {522, false, 1716, ITEMTYPE_BOOL, 4, 10},
    {523, false, 1716, ITEMTYPE_BOOL, 4, 11},
    {524, false, 1716, ITEMTYPE_BOOL, 4, 12},
    {525, false, 1716, ITEMTYPE_BOOL, 4, 13},
    {526, false, 1716, ITEMTYPE_BOOL, 4, 14},
    {527, false, 1716, ITEMTYPE_BOOL, 4, 15},
    {528, false, 1716, ITEMTYPE_BOOL, 4, 16},
    {529, false, 1716, ITEMTYPE_BOOL, 4, 17},
    {530, false, 1716, ITEMTYPE_BOOL, 4, 18},
    {531, false, 1716, ITEMTYPE_BOOL, 4, 19},
    {532, false, 1716, ITEMTYPE_BOOL, 4, 20},
    {533, false, 1716, ITEMTYPE_BOOL, 4, 21},
    {534, false, 1716, ITEMTYPE_BOOL, 4, 22},
    {535, false, 1716, ITEMTYPE_BOOL, 4, 23},
    {536, false, 1716, ITEMTYPE_BOOL, 4, 24},
    {537, false, 1716, ITEMTYPE_BOOL, 4, 25},
    {538, false, 1716, ITEMTYPE_BOOL, 4, 26},
    {539, false, 1716, ITEMTYPE_BOOL, 4, 27},
    {540, false, 1716, ITEMTYPE_BOOL, 4, 28},
    {541, false, 1716, ITEMTYPE_BOOL, 4, 29},
    {542, false, 1716, ITEMTYPE_BOOL, 4, 30},
    {543, false, 1716, ITEMTYPE_BOOL, 4, 31},
    {544, false, 1712, ITEMTYPE_U16, 2, 0},
    {769, true, 8, ITEMTYPE_BOOL, 4, 0},
    {770, true, 8, ITEMTYPE_BOOL, 4, 1},
    {771, true, 8, ITEMTYPE_BOOL, 4, 2},
    {772, true, 8, ITEMTYPE_BOOL, 4, 3},
    {773, true, 8, ITEMTYPE_BOOL, 4, 4},
    {774, true, 8, ITEMTYPE_BOOL, 4, 5},
    {775, true, 8, ITEMTYPE_BOOL, 4, 6},
    {776, true, 8, ITEMTYPE_BOOL, 4, 7},
    {777, true, 8, ITEMTYPE_BOOL, 4, 8},
    {778, true, 8, ITEMTYPE_BOOL, 4, 9},
    {779, true, 8, ITEMTYPE_BOOL, 4, 10},
    {780, true, 8, ITEMTYPE_BOOL, 4, 11},
    {781, true, 8, ITEMTYPE_BOOL, 4, 12},
    {782, true, 8, ITEMTYPE_BOOL, 4, 13},
    {783, true, 8, ITEMTYPE_BOOL, 4, 14},
    {784, true, 8, ITEMTYPE_BOOL, 4, 15},
    {785, true, 8, ITEMTYPE_BOOL, 4, 16},
    {786, true, 8, ITEMTYPE_BOOL, 4, 17},
    {787, true, 8, ITEMTYPE_BOOL, 4, 18},
    {788, true, 8, ITEMTYPE_BOOL, 4, 19},
    {789, true, 8, ITEMTYPE_BOOL, 4, 20},
    {790, true, 8, ITEMTYPE_BOOL, 4, 21},
    {791, true, 8, ITEMTYPE_BOOL, 4, 22},
    {792, true, 8, ITEMTYPE_BOOL, 4, 23},
    {793, true, 8, ITEMTYPE_BOOL, 4, 24},
    {794, true, 8, ITEMTYPE_BOOL, 4, 25},
    {795, true, 8, ITEMTYPE_BOOL, 4, 26},
    {796, true, 8, ITEMTYPE_BOOL, 4, 27},
    {797, true, 8, ITEMTYPE_BOOL, 4, 28},
    {798, true, 8, ITEMTYPE_BOOL, 4, 29},
    {800, true, 8, ITEMTYPE_BOOL, 4, 31},
    {801, true, 8, ITEMTYPE_BOOL, 4, 30},
    {1025, true, 1172, ITEMTYPE_BOOL, 4, 0},
    {1027, true, 20, ITEMTYPE_WTEXT, 66, 0},
    {1028, true, 880, ITEMTYPE_BOOL, 4, 0},
    {1029, true, 884, ITEMTYPE_U16, 2, 0},
    {1030, true, 886, ITEMTYPE_U16, 2, 0},
    {1031, true, 888, ITEMTYPE_U16, 2, 0},
    {1032, true, 890, ITEMTYPE_U16, 2, 0},
    {1033, true, 1176, ITEMTYPE_U16, 2, 0},
    {1034, true, 1178, ITEMTYPE_U16, 2, 0},
    {1035, true, 1180, ITEMTYPE_U16, 2, 0},
    {1036, true, 1182, ITEMTYPE_U16, 2, 0},
    {1037, true, 1184, ITEMTYPE_U16, 2, 0},
    {1038, true, 1186, ITEMTYPE_U16, 2, 0},
    {1039, true, 1188, ITEMTYPE_U16, 2, 0},
    {1040, true, 1190, ITEMTYPE_U16, 2, 0},
    {1041, true, 1192, ITEMTYPE_U16, 2, 0},
    {1042, true, 1194, ITEMTYPE_U16, 2, 0},
    {1043, true, 1196, ITEMTYPE_WTEXT, 30, 0},
    {1044, true, 1226, ITEMTYPE_WTEXT, 30, 0},
    {1045, true, 1256, ITEMTYPE_WTEXT, 30, 0},
    {1046, true, 1286, ITEMTYPE_WTEXT, 30, 0},
    {1047, true, 1316, ITEMTYPE_WTEXT, 30, 0},
    {1048, true, 0, ITEMTYPE_U16, 2, 0},
    {1049, true, 4, ITEMTYPE_U16, 2, 0},
    {1051, true, 16, ITEMTYPE_U16, 2, 0},
    {1059, true, 2, ITEMTYPE_U16, 2, 0},
    {1061, true, 892, ITEMTYPE_U16, 2, 0},
    {1063, true, 900, ITEMTYPE_U16, 2, 0},
    {1065, true, 902, ITEMTYPE_WTEXT, 260, 0},
    {1066, true, 1164, ITEMTYPE_BOOL, 4, 0},
    {1067, true, 18, ITEMTYPE_U16, 2, 0},
    {1068, true, 554, ITEMTYPE_WTEXT, 66, 0},
    {1069, true, 1168, ITEMTYPE_U16, 2, 0},
    {1070, true, 1170, ITEMTYPE_U16, 2, 0},
    {1082, true, 1348, ITEMTYPE_U32, 4, 0},
    {1083, true, 1352, ITEMTYPE_U32, 4, 0},
    {1084, true, 1356, ITEMTYPE_U32, 4, 0},
    {1085, true, 1360, ITEMTYPE_U32, 4, 0},
    {1086, true, 1364, ITEMTYPE_U32, 4, 0},
    {1087, true, 1368, ITEMTYPE_U32, 4, 0},
    {1088, true, 1372, ITEMTYPE_U32, 4, 0},
    {1089, true, 1376, ITEMTYPE_U32, 4, 0},
    {1090, true, 1380, ITEMTYPE_U32, 4, 0},
    {1091, true, 1384, ITEMTYPE_U32, 4, 0},
    {1092, true, 1388, ITEMTYPE_U16, 2, 0},
    {1093, true, 1392, ITEMTYPE_BOOL, 4, 0},
    {1094, true, 1396, ITEMTYPE_WTEXT, 66, 0},
    {1095, true, 1462, ITEMTYPE_WTEXT, 66, 0},
    {1096, true, 1528, ITEMTYPE_WTEXT, 66, 0},
    {1097, true, 1594, ITEMTYPE_U16, 2, 0},
    {1118, true, 1596, ITEMTYPE_WTEXT, 66, 0},
    {1119, true, 1662, ITEMTYPE_WTEXT, 66, 0},
};

// Rows in these ranges each name one bit of a shared 4-byte word at their offset; for example item
// 461 is bit 13 of the word at 1720.
bool IsBitItem(ITEMID id) {
  return (id >= 448 && id <= 543) || (id >= 769 && id <= 801);
}
// Rows 296 to 307 come in threes over the words at 444, 448, 452 and 456. Each takes byte 0, 1 or
// 2 of its word, as given by the bit field.
bool IsBalanceItem(ITEMID id) { return id >= 296 && id <= 307; }

// Both records filled with a byte pattern that holds no NUL pair, so an
// unbounded text scan would run off the field.
struct Records {
  // Both records sit side by side so every Get and Set call can be handed both, and a write can be
  // checked for touching the wrong one.
  DRVDEVMODE dm;
  PRINTERDATA pd;
  // Each byte i gets 0x11 plus (i*7 mod 200), so values run from 17 to 216 and are never zero:
  // byte 0 is 0x11, byte 1 is 0x18 and byte 100 is 117. The second record uses 0x13 plus (i*5 mod
  // 200), from 19 to 218.
  Records() {
    auto* a = reinterpret_cast<BYTE*>(&dm);
    for (std::size_t i = 0; i < sizeof dm; ++i) a[i] = static_cast<BYTE>(0x11 + i * 7 % 200);
    auto* b = reinterpret_cast<BYTE*>(&pd);
    for (std::size_t i = 0; i < sizeof pd; ++i) b[i] = static_cast<BYTE>(0x13 + i * 5 % 200);
  }
  // Base of the record that the flag selects, matching ItemRow::inPrinterData.
  BYTE* Bytes(bool printerData) {
    return printerData ? reinterpret_cast<BYTE*>(&pd) : reinterpret_cast<BYTE*>(&dm);
  }
  // Copies the whole selected record so a later copy can be compared with it byte by byte.
  std::vector<BYTE> Snapshot(bool printerData) {
    BYTE* p = Bytes(printerData);
    return std::vector<BYTE>(p, p + (printerData ? sizeof pd : sizeof dm));
  }
};

// Builds an n-byte little-endian value by shifting in the last byte first, so p[0] ends lowest:
// bytes 34 12 with n = 2 give 0x1234. Callers here pass only 2 or 4, which fit a DWORD.
DWORD LittleEndian(const BYTE* p, int n) {
  DWORD v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The bytes of the record that the row says the item occupies.
std::vector<bool> OwnedBytes(const ItemRow& row) {
  // Starts all false across the whole record, so every byte the item does not claim must survive a
  // write unchanged.
  std::vector<bool> owned(row.inPrinterData ? sizeof(PRINTERDATA) : sizeof(DRVDEVMODE));
  // Item 14's value is two 2-byte halves, the high one from 90 and the low one from 96. Those four
  // bytes are its own; bytes 92 to 95 are not.
  if (row.id == 14) {
    for (int i : {90, 91, 96, 97}) owned[i] = true;
  } else if (IsBitItem(row.id)) {
    // A bit item may change only the byte holding its bit: bit 13 at offset 1720 owns byte 1720 +
    // 13/8 = 1721.
    owned[row.offset + row.bit / 8] = true;
  } else if (IsBalanceItem(row.id)) {
    // A balance item owns one byte of its word: item 297 (offset 444, byte 1) owns byte 445.
    owned[row.offset + row.bit] = true;
  } else {
    // Every other item owns its full run; for example a 64-byte text at offset 0 owns bytes 0 to
    // 63.
    for (int i = 0; i < row.bytes; ++i) owned[row.offset + i] = true;
  }
  return owned;
}

// Walks every row in turn. It reads the item and checks it against the raw bytes, writes a new
// value, checks which bytes changed, then reads the value back.
TEST(Dictionary, EveryItemLivesWhereTheLayoutSaysAndRoundTrips) {
  // The table must list exactly ITEMID_COUNT items. A missing or extra row stops the test before
  // the walk begins.
  ASSERT_EQ(std::size(kRows), static_cast<std::size_t>(ITEMID_COUNT));
  for (const ItemRow& row : kRows) {
    // Tags every failure inside this iteration with the item's identifier.
    SCOPED_TRACE("item " + std::to_string(row.id));
    // A fresh fill for each row, so each item starts from the known pattern and no earlier write
    // carries over.
    Records r;
    BYTE* rec = r.Bytes(row.inPrinterData);
    const BYTE* field = rec + row.offset;

    // Reading: the value comes from the row's bytes.
    WORD type = 0;
    LONG size = 0;
    ITEMVALUE got{};
    // The read must succeed before its value can be checked; ASSERT ends the test if it does not.
    ASSERT_EQ(GetItemValue(row.id, &r.dm, &r.pd, &type, &size, &got), ITEM_OK);
    EXPECT_EQ(type, row.type);
    if (row.id == 14) {
      // The high word comes from bytes 90–91 and the low word from 96–97. The row's offset and
      // width are not used for this item.
      EXPECT_EQ(got.dw, (LittleEndian(rec + 90, 2) << 16) | LittleEndian(rec + 96, 2));
    } else if (row.id == 18) {
      // This 2-byte BOOL reads as 1 only when its word is exactly 1. With the fill, bytes 100–101
      // hold 117 and 124, giving 0x7C75, so the expected value is 0.
      EXPECT_EQ(got.dw, LittleEndian(field, 2) == 1 ? 1u : 0u);
    } else if (IsBitItem(row.id)) {
      // Bit items yield 0 or 1: the word's bit shifted down to bit 0.
      EXPECT_EQ(got.dw, (LittleEndian(field, 4) >> row.bit) & 1);
    } else if (IsBalanceItem(row.id)) {
      // Balance items keep their byte in place instead of shifting it down; for byte 2 the mask is
      // 0xFF0000.
      EXPECT_EQ(got.dw, LittleEndian(field, 4) & (0xFFu << (8 * row.bit)));
    } else if (row.type == ITEMTYPE_WTEXT) {
      // Text is not copied: the pointer must address the field inside the record itself.
      EXPECT_EQ(static_cast<const void*>(got.psz), static_cast<const void*>(field));
      EXPECT_EQ(size, row.bytes);  // no NUL in the field: the size stops at its end
    } else {
      // Plain numbers, including 4-byte BOOL items, must return the raw stored bytes and the field
      // width. 2-byte items are compared through the w member, all others through dw.
      EXPECT_EQ(size, row.bytes);
      DWORD expect = LittleEndian(field, row.bytes);
      EXPECT_EQ(row.bytes == 2 ? got.w : got.dw, expect);
    }

    // Writing: only the item's own bytes change, and the other record not at all.
    std::vector<BYTE> before = r.Snapshot(row.inPrinterData);
    // Both records are copied before the write: before holds the item's record, other holds the
    // record the write must leave alone.
    std::vector<BYTE> other = r.Snapshot(!row.inPrinterData);
    // bytes/2 - 1 UTF-16 units plus the terminator fill the field exactly: 64 bytes give 31 units.
    // The smallest width is 2, so the length is never negative, and non-text rows just build short
    // strings they never use.
    std::u16string text(row.bytes / 2 - 1, u'W');  // the longest text that fits
    // Narrow form for item 357: 48 characters plus a NUL fill its 49 bytes.
    std::string ansi(row.bytes - 1, 'A');
    ITEMVALUE value{};
    // The stated width is 2 for 16-bit types and 4 for everything else, including the 2-byte BOOL
    // item 18. Text items replace it with the field width below.
    LONG stated = row.type == ITEMTYPE_I16 || row.type == ITEMTYPE_U16 ? 2 : 4;
    // Item 357 reports WTEXT but is written through the narrow pszA member.
    if (row.id == 357) {
      value.pszA = ansi.c_str();
      stated = row.bytes;
    } else if (row.type == ITEMTYPE_WTEXT) {
      value.psz = text.c_str();
      stated = row.bytes;
    } else if (row.type == ITEMTYPE_BOOL) {
      // Flipping the value just read makes the write visible. Item 18 reads 0 under the fill, so
      // it is set to 1.
      value.dw = got.dw ? 0 : 1;
    } else if (IsBalanceItem(row.id)) {
      // 0x40 is placed in the item's own byte, matching the in-place form that is read back: byte
      // 1 gives 0x4000.
      value.dw = 0x40u << (8 * row.bit);
    } else if (row.id == 14) {
      value.dw = 0xFFFC0258;  // quality -4 (high), resolution 600
    } else if (stated == 2) {
      // The top bit is set, so a signed 16-bit item stores a negative value and an unsigned one a
      // large value.
      value.w = 0x8A5C;
    } else {
      // The top bit is set here as well, so a 32-bit write reaches every byte with non-zero data.
      value.dw = 0x89ABCDEF;
    }
    // Both records are handed over; only the row decides which one may be written.
    ASSERT_EQ(SetItemValue(row.id, &r.dm, &r.pd, row.type, stated, &value), ITEM_OK);
    std::vector<BYTE> after = r.Snapshot(row.inPrinterData);
    // Bytes the item may change, worked out from the row and the special cases in OwnedBytes.
    std::vector<bool> owned = OwnedBytes(row);
    // Any byte the item does not own must match its earlier value. Owned bytes may change or stay
    // the same.
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (!owned[i]) {
        ASSERT_EQ(after[i], before[i]) << "byte " << i << " changed";
      }
    }
    // The record the item does not live in must come through byte for byte.
    EXPECT_EQ(r.Snapshot(!row.inPrinterData), other);

    ITEMVALUE back{};
    // Reads the item again to prove that the value written is the value that comes back.
    ASSERT_EQ(GetItemValue(row.id, &r.dm, &r.pd, &type, &size, &back), ITEM_OK);
    EXPECT_EQ(type, row.type);
    if (row.id == 357) {
      // Narrow text comes back through pszA, and size equals the 49-byte field.
      EXPECT_EQ(std::string(back.pszA), ansi);
      EXPECT_EQ(size, row.bytes);
    } else if (row.type == ITEMTYPE_WTEXT) {
      // Wide text must come back whole, and size still reports the field width, which the longest
      // fitting text fills exactly.
      EXPECT_EQ(std::u16string(back.psz), text);
      EXPECT_EQ(size, row.bytes);
    } else {
      // Numbers must come back with the width they were written with and the same value in the
      // matching member. For item 14 that is 0xFFFC0258, and for a balance item the in-place 0x40.
      EXPECT_EQ(size, stated);
      EXPECT_EQ(stated == 2 ? back.w : back.dw, stated == 2 ? value.w : value.dw);
    }
  }
}

// Setting any item leaves the value of every other item as it was, except
// where two items share bytes by design: item 14 with items 20 and 21.
TEST(Dictionary, NoItemDisturbsAnother) {
  // Pairs exempt from the check in either order, since item 14's bytes 90–91 and 96–97 are also
  // items 20 and 21.
  auto shares = [](ITEMID a, ITEMID b) {
    return (a == 14 && (b == 20 || b == 21)) || (b == 14 && (a == 20 || a == 21));
  };
  // Reads every row in table order, so index j of the result belongs to kRows[j].
  auto readAll = [](Records& r) {
    std::vector<std::pair<DWORD, LONG>> values;
    for (const ItemRow& row : kRows) {
      WORD type;
      LONG size;
      ITEMVALUE v{};
      EXPECT_EQ(GetItemValue(row.id, &r.dm, &r.pd, &type, &size, &v), ITEM_OK);
      // Text is compared by its size; the walk above checks its content.
      values.emplace_back(row.type == ITEMTYPE_WTEXT ? 0 : (size == 2 ? v.w : v.dw), size);
    }
    return values;
  };
  // Short texts for the text rows. Only other items' entries are compared afterwards, so whatever
  // the written item itself then reports is not checked.
  const std::u16string text = u"x";
  const std::string ansi = "x";
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    const ItemRow& row = kRows[i];
    // A fresh fill for each write, so every comparison starts from the same pattern.
    Records r;
    // Every item's value and size before the write, read from the fresh fill.
    auto before = readAll(r);
    ITEMVALUE value{};
    LONG stated = row.type == ITEMTYPE_I16 || row.type == ITEMTYPE_U16 ? 2 : 4;
    if (row.id == 357) {
      value.pszA = ansi.c_str();
    } else if (row.type == ITEMTYPE_WTEXT) {
      value.psz = text.c_str();
    } else {
      // The bitwise complement of the current reading differs from it in every bit, so a write
      // that spills into a neighbour shows up. For a balance item the complement also fills the
      // other bytes of its word, so the setter must take only its own byte for the neighbouring
      // balance items to stay equal.
      value.dw = ~before[i].first;
    }
    // The write must succeed for every item before the comparison means anything.
    ASSERT_EQ(SetItemValue(row.id, &r.dm, &r.pd, row.type, stated, &value), ITEM_OK);
    auto after = readAll(r);
    for (std::size_t j = 0; j < std::size(kRows); ++j) {
      // Skips the written item itself and the overlaps that exist by design.
      if (j == i || shares(row.id, kRows[j].id)) continue;
      EXPECT_EQ(after[j], before[j]) << "setting " << row.id << " changed " << kRows[j].id;
    }
  }
}

// Every accepted identifier that is not in the layout is unknown, and the
// public, private and printer ranges hold their items.
TEST(Dictionary, IdentifiersOutsideTheLayoutAreUnknown) {
  // Sized ITEMID_LAST + 2 so the index one past the last identifier is valid. Every row's id must
  // fit below that size.
  std::vector<bool> isItem(ITEMID_LAST + 2);
  for (const ItemRow& row : kRows) isItem[row.id] = true;
  Records r;
  // Probes every identifier from 0 to one past ITEMID_LAST. Rows must succeed, and gaps such as 26
  // to 256, 272 or 799 must be unknown.
  for (ITEMID id = 0; id <= ITEMID_LAST + 1; ++id) {
    WORD type;
    LONG size;
    ITEMVALUE v{};
    WORD status = GetItemValue(id, &r.dm, &r.pd, &type, &size, &v);
    // The status must be ITEM_OK exactly for identifiers that have a row.
    EXPECT_EQ(status, isItem[id] ? ITEM_OK : ITEM_UNKNOWN) << "identifier " << id;
    // LookupItem must agree with GetItemValue about which identifiers exist.
    EXPECT_EQ(LookupItem(id) != nullptr, static_cast<bool>(isItem[id])) << "identifier " << id;
  }
  // Counts rows per range; a row outside all three ranges is counted in none of them.
  int publicItems = 0, privateItems = 0, printerItems = 0;
  for (const ItemRow& row : kRows) {
    if (row.id <= 25) {
      ++publicItems;
    } else if (row.id >= 257 && row.id <= 544) {
      ++privateItems;
    } else if ((row.id >= 769 && row.id <= 801) || (row.id >= 1025 && row.id <= 1119)) {
      ++printerItems;
    }
    // The record is chosen by the identifier alone: identifiers from 769 up live in PRINTERDATA.
    EXPECT_EQ(row.inPrinterData, row.id >= 769) << row.id;
  }
  // The three expected totals add up to 372.
  EXPECT_EQ(publicItems, 25);
  EXPECT_EQ(privateItems, 263);
  EXPECT_EQ(printerItems, 84);
}

}  // namespace
