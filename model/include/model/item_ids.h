// Names of the setting identifiers that the driver's code reads by number.
// One list, so that every reader of a setting names it the same way; the
// dictionary itself (model/items.h) holds each item's place and type.
#pragma once

#include "model/items.h"

// Public DEVMODE fields.
inline constexpr ITEMID kItemScale = 11;
inline constexpr ITEMID kItemOrientation = 7;
inline constexpr ITEMID kItemResolution = 20;
inline constexpr ITEMID kItemYResolution = 21;

// The job's private settings.
inline constexpr ITEMID kItemTurnPages = 259;  // every page turned by 180 degrees on the sheet
inline constexpr ITEMID kItemTurnLandscape = 260;  // landscape pages turned by 180 degrees on the sheet
inline constexpr ITEMID kItemOutputSize = 261;
inline constexpr ITEMID kItemNup = 263;
inline constexpr ITEMID kItemPaperSource = 264;
inline constexpr ITEMID kItemOutputBin = 265;
inline constexpr ITEMID kItemColorMode = 275;
inline constexpr ITEMID kItemImageTargetResolution = 276;  // 0 200, 1 300, 2 400 dpi
inline constexpr ITEMID kItemAdjustMask = 279;  // 0x1 text, 0x2 graphics, 0x4 images
inline constexpr ITEMID kItemColorMatchMode = 308;  // 0 off, 1 white point and gamma, 2 ICC
inline constexpr ITEMID kItemWhitePoint = 309;
inline constexpr ITEMID kItemGamma = 310;
inline constexpr ITEMID kItemProfileMatching = 311;  // text and graphics through the profile of 315
inline constexpr ITEMID kItemImageProfileMatching = 312;
inline constexpr ITEMID kItemImageSameProfile = 313;
inline constexpr ITEMID kItemImageProfile = 314;
inline constexpr ITEMID kItemProfile = 315;
inline constexpr ITEMID kItemTextNeutralGray = 316;
inline constexpr ITEMID kItemTextBlack = 318;
inline constexpr ITEMID kItemGraphicsNeutralGray = 319;
inline constexpr ITEMID kItemGraphicsBlack = 321;
inline constexpr ITEMID kItemImageAdjustMode = 322;  // 0 off, 1-6 the adjustment library's modes
inline constexpr ITEMID kItemAdjustPerClass = 330;
inline constexpr ITEMID kItemMonitorThisJob = 331;
inline constexpr ITEMID kItemCollate = 334;
inline constexpr ITEMID kItemLayout = 341;
inline constexpr ITEMID kItemSavedClientId = 357;  // ANSI text
inline constexpr ITEMID kItemStampTransparent = 367;
inline constexpr ITEMID kItemFrontCover = 408;
inline constexpr ITEMID kItemFrontCoverTray = 409;
inline constexpr ITEMID kItemJobMode = 413;
inline constexpr ITEMID kItemSeparator = 414;
inline constexpr ITEMID kItemWholePage = 432;
inline constexpr ITEMID kItemResolutionReduction = 437;
inline constexpr ITEMID kItemStandardCompatible = 448;  // debug flag: streams for the standard interpreter
inline constexpr ITEMID kItemNoXlComments = 451;
inline constexpr ITEMID kItemClipWidening = 453;
inline constexpr ITEMID kItemClipWideningThreshold = 454;
inline constexpr ITEMID kItemLargePatterns = 455;
inline constexpr ITEMID kItemSmallPatterns = 456;
inline constexpr ITEMID kItemKeepDownloadedFonts = 459;  // fonts stay on the printer for the whole job
inline constexpr ITEMID kItemRleCompress = 460;  // debug flag: image blocks RLE compressed
inline constexpr ITEMID kItemYccCompress = 461;  // debug flag: direct RGB images as YCbCr with RLE
inline constexpr ITEMID kItemBitmapRotation = 462;
inline constexpr ITEMID kItemRotateAlways = 463;
inline constexpr ITEMID kItemResolutionConversion = 464;
inline constexpr ITEMID kItemNoConversionWithClip = 465;
inline constexpr ITEMID kItemRotationWidePapers = 467;  // debug flag: the wider paper set of the rotation
inline constexpr ITEMID kItemNoMaskImages = 468;
inline constexpr ITEMID kItemFixedRateConversion = 477;
inline constexpr ITEMID kItemStampRop = 479;
inline constexpr ITEMID kItemMonochrome = 513;
inline constexpr ITEMID kItemNeutralTolerance = 516;
inline constexpr ITEMID kItemJpegQuality = 544;  // 0 no JPEG, 1-3 the quality code

// Printer settings.
inline constexpr ITEMID kItemPrinterSorts = 771;
inline constexpr ITEMID kItemMonitorEnabled = 1025;
inline constexpr ITEMID kItemStoredUserName = 1027;
inline constexpr ITEMID kItemAuthMode = 1051;
inline constexpr ITEMID kItemHostMode = 1067;
inline constexpr ITEMID kItemHostName = 1068;
inline constexpr ITEMID kItemLoginPassword = 1118;
inline constexpr ITEMID kItemUserPassword = 1119;
inline constexpr ITEMID kItemJournal = 1028;
inline constexpr ITEMID kItemAllGray = 1063;
inline constexpr ITEMID kItemOutputHandling = 1070;
