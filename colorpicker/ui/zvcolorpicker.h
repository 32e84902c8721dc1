#pragma once

#include "zvcolor.h"

#include <QWidget>

namespace ZVColorPickerLib {

class ZVColorPickerWidget;

// The colour picker the effect editors embed: a frame around the picker body
// that relays its five signals and forwards every operation. The first
// picker of the process fills the library's built-in list "OZV Swatches",
// then loads the preset files and the user colour file.
class ZVColorPicker : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kBuiltInSwatchCount = 32;

    explicit ZVColorPicker(QWidget *parent = nullptr);
    ~ZVColorPicker() override;

    void showRgbPage();
    void showWhitePage();
    void addSelectedColorToFavorites();
    void initializeSwatches();
    void refreshPickers();
    void setComparisonVisible(bool visible);
    void setOpaqueOnly(bool on);
    void setNChannelPickerVisible(bool visible);
    void setOpacitySliderVisible(bool visible);
    ZVColorPickerWidget *body() const { return m_body; }

Q_SIGNALS:
    void mainColorChanged(ZVColor color, const QString &uid);
    void comparisonColorChanged(ZVColor color, const QString &uid);
    void colorAddedToFavorites(ZVColor color);
    void pickerSetOnSetColor(int index, bool isNChannel);
    void clearPreviousSelection();

public Q_SLOTS:
    void setColor(const ZVColor &color, const QString &uid);
    void setColorAndSelectMainPreview(const ZVColor &color, const QString &uid);

private:
    ZVColorPickerWidget *m_body = nullptr;
};

} // namespace ZVColorPickerLib
