#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QToolButton;

namespace ZVColorPickerLib {

class ZVColorPicker;

// The row of tool buttons above a colour picker: RGB and White (exclusive)
// choose the page, the channel-control toggle shows or hides the channel
// panels, "♥" adds the selected swatch colour to the project swatches. The
// starting states come from the preferences; once bound, the row follows the
// page the picker places a colour on. Unbound, it calls nothing.
class ZVColorPickerButtonsWidget : public QWidget
{
    Q_OBJECT

public:
    enum ButtonFlag { RgbButton = 1, WhiteButton = 2, NChannelButton = 4, AddButton = 8 };

    explicit ZVColorPickerButtonsWidget(QWidget *parent = nullptr);

    void setColorPicker(ZVColorPicker *picker);
    void setButtonVisible(int flag, bool visible);
    QToolButton *rgbButton() const { return m_rgbButton; }
    QToolButton *whiteButton() const { return m_whiteButton; }
    QToolButton *nChannelButton() const { return m_nChannelButton; }
    QToolButton *addButton() const { return m_addButton; }
    QFrame *divider() const { return m_divider; }

Q_SIGNALS:
    void clearPreviousSelection();

public Q_SLOTS:
    void updateColorPickerDisplay();
    void updateNChannelWidgetDisplay();
    void addToFavoritesButtonClicked();
    void updatePickerButtons(int selectedPickerIndex, bool enableSliders);

private:
    void buildForm();
    QToolButton *newButton(const char *name, const QString &toolTip, const QString &icon, const QSize &iconSize);
    void showCheckedPage();
    void applyVisibility();

    // Cleared when the bound picker is deleted before the row.
    QPointer<ZVColorPicker> m_picker;
    QToolButton *m_rgbButton = nullptr;
    QToolButton *m_whiteButton = nullptr;
    QToolButton *m_nChannelButton = nullptr;
    QToolButton *m_addButton = nullptr;
    QFrame *m_divider = nullptr;
    bool m_rgbVisible = true;
    bool m_whiteVisible = true;
    bool m_nChannelVisible = true;
    bool m_addVisible = true;
};

} // namespace ZVColorPickerLib
