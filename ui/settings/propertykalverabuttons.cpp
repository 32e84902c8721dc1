/*
 * Shows six keypad buttons as a grid of check boxes, each paired with a black or grey picture. The
 * states are read from and written to the SystemConfiguration singleton. loadFromConfiguration
 * shows the stored scene states under signal blockers. Each user click goes through
 * handleCheckBoxChanged, which refuses to clear the last enabled button, swaps the picture,
 * reports "1" or "0" and shows undo. onApply writes all six states back only when the row is
 * modified.
 */
#include "propertykalverabuttons.h"

#include "systemconfiguration.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Buttons 3 and 4 share their pictures.
const std::array<const char *, PropertyKalveraButtons::kButtonCount> kImageSuffixes = {"1", "2", "", "", "5", "6"};

QPixmap buttonImage(const char *colour, const char *suffix)
{
    // For example, colour "Gray" with suffix "2" gives :/Resources/GrayButton2.png, and an empty
    // suffix gives :/Resources/GrayButton.png.
    return QPixmap(QStringLiteral(":/Resources/%1Button%2.png").arg(QLatin1String(colour), QLatin1String(suffix)));
}

bool sceneState(const SystemConfiguration *settings, int button)
{
    switch (button) {
    case 1: return settings->scene1CheckBoxState();
    case 2: return settings->scene2CheckBoxState();
    case 3: return settings->scene3CheckBoxState();
    case 4: return settings->scene4CheckBoxState();
    case 5: return settings->scene5CheckBoxState();
    // Any button number other than 1 to 5 reads scene 6.
    default: return settings->scene6CheckBoxState();
    }
}

} // namespace

PropertyKalveraButtons::PropertyKalveraButtons(QWidget *parent) : PropertyWidget(parent)
{
    for (int i = 0; i < kButtonCount; ++i) {
        m_enabledImages[i] = buttonImage("Black", kImageSuffixes[i]);
        m_disabledImages[i] = buttonImage("Gray", kImageSuffixes[i]);
    }
    setFixedHeight(kRowHeightFixed);
    setMaximumWidth(kMaximumWidth);
    m_propertyName = kPropertyName;
    buildButtonArea();
    m_label->setText(kLabel);
}

PropertyKalveraButtons::~PropertyKalveraButtons() = default;

void PropertyKalveraButtons::buildButtonArea()
{
    auto *lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    auto *first = new QHBoxLayout;
    first->addWidget(makeLabel(this));
    first->addStretch(1);
    first->addWidget(makeUndoButton(this));
    lines->addLayout(first);
    m_label->setText(kLabel);

    // Columns: boxes 1, 3, 5; images 1, 3, 5; images 2, 4, 6; boxes 2, 4, 6.
    auto *area = new QHBoxLayout;
    area->addSpacing(kIndent);
    auto *grid = new QGridLayout;
    for (int i = 0; i < kButtonCount; ++i) {
        // Two buttons per grid row. For i = 4 (button 5): row 2, left, box in column 0 and image
        // in column 1. For i = 5 (button 6): row 2, image in column 2 and box in column 3.
        const int row = i / 2;
        const bool left = i % 2 == 0;
        m_checkBoxes[i] = new QCheckBox(this);
        m_checkBoxes[i]->setObjectName(QStringLiteral("checkBoxButton%1").arg(i + 1));
        m_checkBoxes[i]->setFixedSize(kCheckBoxSize);
        // Checking here emits nothing to the row, because the connection below is made only
        // afterwards.
        m_checkBoxes[i]->setChecked(true);
        m_images[i] = new QLabel(this);
        m_images[i]->setObjectName(QStringLiteral("labelButton%1").arg(i + 1));
        m_images[i]->setFixedSize(kImageSize);
        m_images[i]->setPixmap(m_enabledImages[i]);
        grid->addWidget(m_checkBoxes[i], row, left ? 0 : 3);
        grid->addWidget(m_images[i], row, left ? 1 : 2);
        const int button = i + 1;
        // Qt 6.4 has no checkStateChanged: stateChanged carries the state.
        connect(m_checkBoxes[i], &QCheckBox::stateChanged, this,
                [this, button](int state) { handleCheckBoxChanged(button, Qt::CheckState(state)); });
    }
    area->addLayout(grid);
    area->addStretch(1);
    lines->addLayout(area);
}

void PropertyKalveraButtons::showState(int button, bool enabled)
{
    QCheckBox *box = checkBox(button);
    const QSignalBlocker blocker(box);
    box->setChecked(enabled);
    // The picture is set here as well because the blocker keeps handleCheckBoxChanged, which swaps
    // it on a click, from running.
    m_images[button - 1]->setPixmap(enabled ? m_enabledImages[button - 1] : m_disabledImages[button - 1]);
}

bool PropertyKalveraButtons::showsEnabledImage(int button) const
{
    // Compares the cache key of the label's pixmap with that of the stored enabled image rather
    // than comparing pixels.
    return m_images[button - 1]->pixmap().cacheKey() == m_enabledImages[button - 1].cacheKey();
}

void PropertyKalveraButtons::loadFromConfiguration()
{
    const SystemConfiguration *settings = SystemConfiguration::instance();
    for (int button = 1; button <= 4; ++button)
        showState(button, sceneState(settings, button));
    // In the fixed mode buttons 5 and 6 show on and their boxes are disabled, whatever their
    // stored scene states.
    const bool fixed = settings->buttonMode() == kFixedButtonsMode;
    for (int button = 5; button <= kButtonCount; ++button) {
        showState(button, fixed || sceneState(settings, button));
        checkBox(button)->setEnabled(!fixed);
    }
    hideUndo();
}

void PropertyKalveraButtons::setValue(const QString &)
{
    loadFromConfiguration();
}

void PropertyKalveraButtons::onReset()
{
    loadFromConfiguration();
}

void PropertyKalveraButtons::handleButtonModeChanged(int)
{
    loadFromConfiguration();
}

void PropertyKalveraButtons::onUndo()
{
    loadFromConfiguration();
    Q_EMIT valueReset(kPropertyName);
}

bool PropertyKalveraButtons::anyButtonEnabled() const
{
    // Runs after the box has already changed, so it sees the state the click produced. For
    // example, clearing button 2 when only button 2 was checked finds none checked.
    for (int button = 1; button <= 4; ++button) {
        if (checkBox(button)->isChecked())
            return true;
    }
    // In the fixed mode buttons 5 and 6 do not count, even though they show checked.
    if (SystemConfiguration::instance()->buttonMode() == kFixedButtonsMode)
        return false;
    return checkBox(5)->isChecked() || checkBox(6)->isChecked();
}

void PropertyKalveraButtons::handleCheckBoxChanged(int button, Qt::CheckState state)
{
    const bool checked = state == Qt::Checked;
    if (!checked && !anyButtonEnabled()) {
        // Re-checks the box with signals blocked, so this refusal does not call itself again.
        showState(button, true);
        Q_EMIT signalKalveraButtonWarning();
        return;
    }
    m_images[button - 1]->setPixmap(checked ? m_enabledImages[button - 1] : m_disabledImages[button - 1]);
    Q_EMIT valueModified(kPropertyName, checked ? QStringLiteral("1") : QStringLiteral("0"));
    m_undoButton->show();
}

// Written without signals, so the keypad settings announce no change of
// their own.
void PropertyKalveraButtons::onApply()
{
    // The check must come before hideUndo, because isModified reads whether undo is visible; an
    // untouched row writes nothing.
    if (!isModified())
        return;
    hideUndo();
    SystemConfiguration *settings = SystemConfiguration::instance();
    settings->setScene1CheckBoxState(checkBox(1)->isChecked(), false);
    settings->setScene2CheckBoxState(checkBox(2)->isChecked(), false);
    settings->setScene3CheckBoxState(checkBox(3)->isChecked(), false);
    settings->setScene4CheckBoxState(checkBox(4)->isChecked(), false);
    settings->setScene5CheckBoxState(checkBox(5)->isChecked(), false);
    settings->setScene6CheckBoxState(checkBox(6)->isChecked(), false);
}
