// Names of the setting identifiers that the driver's code reads by number.
// One list, so that every reader of a setting names it the same way; the
// dictionary itself (model/items.h) holds each item's place and type.
#pragma once

#include "model/items.h"

// Public DEVMODE fields.
inline constexpr ITEMID kItemScale = 11;
inline constexpr ITEMID kItemResolution = 20;

// The job's private settings.
inline constexpr ITEMID kItemOutputSize = 261;
inline constexpr ITEMID kItemNup = 263;
inline constexpr ITEMID kItemPaperSource = 264;
inline constexpr ITEMID kItemOutputBin = 265;
inline constexpr ITEMID kItemColorMode = 275;
inline constexpr ITEMID kItemAdjustMask = 279;
inline constexpr ITEMID kItemColorMatching = 308;
inline constexpr ITEMID kItemTextNeutralGray = 316;
inline constexpr ITEMID kItemTextBlack = 318;
inline constexpr ITEMID kItemGraphicsNeutralGray = 319;
inline constexpr ITEMID kItemGraphicsBlack = 321;
inline constexpr ITEMID kItemCollate = 334;
inline constexpr ITEMID kItemLayout = 341;
inline constexpr ITEMID kItemStampTransparent = 367;
inline constexpr ITEMID kItemFrontCover = 408;
inline constexpr ITEMID kItemFrontCoverTray = 409;
inline constexpr ITEMID kItemJobMode = 413;
inline constexpr ITEMID kItemSeparator = 414;
inline constexpr ITEMID kItemWholePage = 432;
inline constexpr ITEMID kItemHpCompatible = 448;
inline constexpr ITEMID kItemNoXlComments = 451;
inline constexpr ITEMID kItemClipWidening = 453;
inline constexpr ITEMID kItemClipWideningThreshold = 454;
inline constexpr ITEMID kItemLargePatterns = 455;
inline constexpr ITEMID kItemSmallPatterns = 456;
inline constexpr ITEMID kItemStampRop = 479;
inline constexpr ITEMID kItemMonochrome = 513;
inline constexpr ITEMID kItemNeutralTolerance = 516;

// Printer settings.
inline constexpr ITEMID kItemPrinterSorts = 771;
inline constexpr ITEMID kItemJournal = 1028;
inline constexpr ITEMID kItemAllGray = 1063;
inline constexpr ITEMID kItemOutputHandling = 1070;
