// Whether a high-colour source goes out turned by a quarter turn: the
// printer feeds some papers the short edge first, and a photograph laid
// along the feed direction prints faster.
#include <algorithm>
#include <initializer_list>

#include "image/image.h"
#include "model/item_ids.h"
#include "model/modeldb.h"

namespace {

bool In(WORD code, std::initializer_list<WORD> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// N-up codes whose sheets are turned against the page.
bool TurnedNup(WORD nup) { return In(nup, {1, 2, 7, 8, 9, 10, 15, 16, 17, 18}); }

}  // namespace

bool DecideRotation(PDEV* pdev, int bits) {
  if (bits <= 8) return false;
  if (PdevGetItemFlag(pdev, kItemRotateAlways)) return true;
  if (!PdevGetItemFlag(pdev, kItemBitmapRotation) || PdevGetItemValue(pdev, kItemLayout) == 1) return false;
  const MODELREC* paper = pdev->sheetPaper.pPaperRecord;
  if (paper == nullptr) return false;
  const WORD code = paper->id;
  const SHORT orientation = SHORT(PdevGetItemValue(pdev, kItemOrientation));
  const bool turned = TurnedNup(PdevGetItemValue(pdev, kItemNup));
  if (PdevGetItemFlag(pdev, kItemRotationWidePapers)) {
    if (!In(code, {1, 3, 5, 7, 8, 9, 11, 12, 13, 41, 43, 260, 261, 272, 276, 277})) return false;
    return turned ? orientation != 2 : orientation == 2;
  }
  SHORT feed;
  if (In(code, {1, 9, 11, 13, 276, 277})) {
    feed = 1;
  } else if (In(code, {3, 5, 8, 12, 43, 260, 261, 272})) {
    feed = 2;
  } else {
    return false;
  }
  return turned ? orientation != feed : orientation == feed;
}
