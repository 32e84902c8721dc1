#pragma once

#include <QString>

// Display names of the device properties that the model reads or changes.
namespace PropertyNames {

// Property names compare without regard to letter case.
inline bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

inline const QString kDmxAddress = QStringLiteral("DMX Address");
inline const QString kResolution = QStringLiteral("Resolution");
inline const QString kDimmingCurve = QStringLiteral("Dimming Curve");
inline const QString kColorControlMode = QStringLiteral("Color Control Mode");
inline const QString kDidezoZovuMode = QStringLiteral("DidezoZovu Mode");
inline const QString kLedChemistry = QStringLiteral("LED Chemistry");
inline const QString kHalfFullMode = QStringLiteral("Half / Full Mode");
inline const QString kIwEwInputMode = QStringLiteral("iW/eW Input Mode");
inline const QString kIwInputMode = QStringLiteral("iW Input Mode");
inline const QString kDeviceInfo = QStringLiteral("Device Info");
inline const QString kStartupChannelPrefix = QStringLiteral("Startup Channel");
inline const QString kStartupChannel = QStringLiteral("Startup Channel %1");
inline const QString kStartupColors = QStringLiteral("Startup Colors");
inline const QString kModelId = QStringLiteral("Model ID");
inline const QString kProductCategory = QStringLiteral("Product Category");
inline const QString kTonalock = QStringLiteral("Tonalock");
inline const QString kPixelCellCount = QStringLiteral("Pixel Cell Count");
inline const QString kBootloaderVersion = QStringLiteral("Bootloader Version");
inline const QString kBaseLightNumber = QStringLiteral("Base Light Number");
inline const QString kProtocolVersion = QStringLiteral("Protocol Version");
inline const QString kSftVersion = QStringLiteral("SFT Version");

// Resolution and channel-mode texts the supply re-addresses its lights by.
inline const QString kSixteenBit = QStringLiteral("16 bit");
inline const QString kEightBit = QStringLiteral("8 bit");
inline const QString kThreeInFourOut = QStringLiteral("3-Ch In/4-Ch Out");
inline const QString kFourInOut = QStringLiteral("4-Ch In/Out");

// Additional-data key of a further node of a multi-node fixture.
inline const QString kNodeId = QStringLiteral("node_id");

} // namespace PropertyNames
