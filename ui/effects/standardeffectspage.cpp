/*
 * Builds the standard effects page as a horizontal splitter. One side holds the effect-type combo
 * over a stack of four editors, and the other holds the colour library. The combo's items, the
 * stack's pages and the EffectIndex values share one order, so a combo index selects the stack
 * page and is forwarded as the effect ID. Each editor's signalEffectChanged reaches its own slot,
 * which reads the editor's values, scales its colours by its intensity and emits the typed signal.
 * A library click goes to whichever editor is shown.
 */
#include "standardeffectspage.h"

#include "colortreeandfilterwidget.h"
#include "customrainbowwidget.h"
#include "fixedcolorwidget.h"
#include "streakwidget.h"
#include "sweepwidget.h"
#include "zvcolorlibrarytreeview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr QSize kPageSize {400, 820};
constexpr QSize kSplitterMinimum {360, 800};
constexpr QSize kLabelSize {140, 36};
constexpr int kComboHeight = 36;
constexpr QSize kRowSpacer {40, 20};
// Index of the library side in the splitter, which is the second widget added in buildForm.
constexpr int kLibrarySide = 1;
// Intensity is a percentage, and scaledByIntensity divides by this to turn it into a factor.
constexpr int kPercent = 100;
// Separator between the colours of a custom rainbow palette, used both to split the palette and to
// rejoin it.
const QString kListSeparator = QStringLiteral("|");

} // namespace

StandardEffectsPage::StandardEffectsPage(QWidget *parent)
    : QWidget(parent)
{
    // Order matters, because connectForm reaches into the combo, the library tree and the editors,
    // which buildForm creates.
    buildForm();
    fillEffectTypes();
    connectForm();
}

// The child controls outlive this part of the object while QWidget deletes
// them, and some report on the way out (a focused field's editingFinished):
// they must not reach slots of an editor that is already half destroyed.
StandardEffectsPage::~StandardEffectsPage()
{
    // disconnect(this) drops every connection from that child to any slot of this page.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
}

void StandardEffectsPage::buildForm()
{
    setObjectName(QStringLiteral("StandardEffectsPage"));
    setWindowTitle(QStringLiteral("Form"));
    resize(kPageSize);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_splitter->setMinimumSize(kSplitterMinimum);
    m_splitter->addWidget(buildEditorSide());
    m_splitter->addWidget(buildLibrarySide());
    m_splitter->setCollapsible(kLibrarySide, true);
    layout->addWidget(m_splitter);
}

QSize StandardEffectsPage::minimumSizeHint() const
{
    QSize size = QWidget::minimumSizeHint();
    int sides = 0;
    // For each splitter side, takes the larger of its set minimum width and its hint. It then adds
    // one handle width between each pair of sides, plus the layout's left and right margins.
    // Example: sides of 400 and 300, a handle of 5 and margins of 9 and 9 give 400 + 300 + 5 + 18
    // = 723, which is used unless the base hint is wider.
    for (int i = 0; i < m_splitter->count(); ++i) {
        const QWidget *side = m_splitter->widget(i);
        sides += std::max(side->minimumWidth(), side->minimumSizeHint().width());
    }
    const QMargins margins = layout()->contentsMargins();
    sides += m_splitter->handleWidth() * (m_splitter->count() - 1) + margins.left() + margins.right();
    size.setWidth(std::max(size.width(), sides));
    return size;
}

QWidget *StandardEffectsPage::buildEditorSide()
{
    auto *side = new QWidget(m_splitter);
    side->setObjectName(QStringLiteral("layoutWidget"));
    auto *column = new QVBoxLayout(side);
    column->setObjectName(QStringLiteral("verticalLayoutStandardEffects"));
    auto *typeRow = new QHBoxLayout;
    typeRow->setObjectName(QStringLiteral("horizontalLayoutStandardEffects"));
    m_standardEffectsLabel = new QLabel(tr("Effect Type"), side);
    m_standardEffectsLabel->setObjectName(QStringLiteral("m_standardEffectsLabel"));
    m_standardEffectsLabel->setFixedSize(kLabelSize);
    m_standardEffectsLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_standardEffectsComboBox = new QComboBox(side);
    m_standardEffectsComboBox->setObjectName(QStringLiteral("m_standardEffectsComboBox"));
    m_standardEffectsComboBox->setFixedHeight(kComboHeight);
    typeRow->addWidget(m_standardEffectsLabel);
    typeRow->addWidget(m_standardEffectsComboBox);
    // The expanding spacer keeps the fixed-size label and combo on the left.
    typeRow->addSpacerItem(new QSpacerItem(kRowSpacer.width(), kRowSpacer.height(), QSizePolicy::Expanding));
    column->addLayout(typeRow);

    m_standardEffectsStackedWidget = new QStackedWidget(side);
    m_standardEffectsStackedWidget->setObjectName(QStringLiteral("m_standardEffectsStackedWidget"));
    m_fixedColorWidget = new FixedColorWidget(m_standardEffectsStackedWidget);
    m_fixedColorWidget->setObjectName(QStringLiteral("m_fixedColorWidget"));
    m_customRainbowWidget = new CustomRainbowWidget(m_standardEffectsStackedWidget);
    m_customRainbowWidget->setObjectName(QStringLiteral("m_customRainbowWidget"));
    m_sweepWidget = new SweepWidget(m_standardEffectsStackedWidget);
    m_sweepWidget->setObjectName(QStringLiteral("m_sweepWidget"));
    m_streakWidget = new StreakWidget(m_standardEffectsStackedWidget);
    m_streakWidget->setObjectName(QStringLiteral("m_streakWidget"));
    // editors() returns the editors in EffectIndex order, so stack page i is the editor for index
    // i.
    for (StandardEffectWidget *editor : editors())
        m_standardEffectsStackedWidget->addWidget(editor);
    // Matches the combo's first item, which the combo shows once filled.
    m_standardEffectsStackedWidget->setCurrentIndex(FixedColor);
    column->addWidget(m_standardEffectsStackedWidget);
    return side;
}

QWidget *StandardEffectsPage::buildLibrarySide()
{
    auto *side = new QWidget(m_splitter);
    side->setObjectName(QStringLiteral("layoutWidget_2"));
    auto *column = new QVBoxLayout(side);
    column->setObjectName(QStringLiteral("verticalLayoutStandardKeypadAndTree"));
    column->setContentsMargins(0, 0, 0, 0);
    m_colorTreeAndFilter = new ZVColorPickerLib::ColorTreeAndFilterWidget(side);
    m_colorTreeAndFilter->setObjectName(QStringLiteral("m_colorTreeAndFilter"));
    // The panel itself may shrink to nothing, and the side's minimum width set below is the floor
    // instead.
    m_colorTreeAndFilter->setMinimumSize(0, 0);
    m_colorTreeAndFilter->setVisible(true);
    column->addWidget(m_colorTreeAndFilter);
    // Wide enough for the library's list names: the splitter may still
    // collapse the side, but never shows the names cut short.
    side->setMinimumWidth(m_colorTreeAndFilter->widthForWholeListNames());
    return side;
}

// Filling the combo reports no index change.
void StandardEffectsPage::fillEffectTypes()
{
    const QSignalBlocker blocker(m_standardEffectsComboBox);
    m_standardEffectsComboBox->clear();
    // Items go in EffectIndex order. handleEffectsIndexChanged passes the combo index straight to
    // the stack, so reordering these would show the wrong editor.
    for (const QString &text : {tr("Fixed Color"), tr("Custom Rainbow"), tr("Sweep"), tr("Streak")})
        m_standardEffectsComboBox->addItem(QIcon(), text);
    // The combo gets a QListView as its popup, and the flags on the view's window make that popup
    // frameless and without a drop shadow.
    auto *view = new QListView(m_standardEffectsComboBox);
    m_standardEffectsComboBox->setView(view);
    view->window()->setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
}

void StandardEffectsPage::connectForm()
{
    using ZVColorPickerLib::ZVColorLibraryTreeView;
    ZVColorLibraryTreeView *tree = m_colorTreeAndFilter->treeView();
    connect(m_standardEffectsComboBox, &QComboBox::currentIndexChanged, this,
            &StandardEffectsPage::handleEffectsIndexChanged);
    // A library click goes to the editor that is shown at that moment.
    connect(tree, &ZVColorLibraryTreeView::colorItemClicked, this, &StandardEffectsPage::handleColorItemClicked);
    // A colour chosen inside any editor is no longer the library's: the tree
    // lets go of its selection.
    for (StandardEffectWidget *editor : editors())
        connect(editor, &StandardEffectWidget::clearPreviousColorSelection, tree, &ZVColorLibraryTreeView::clearSelection);
    connect(m_fixedColorWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleFixedColorChanged);
    connect(m_customRainbowWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleCustomRainbowChanged);
    connect(m_sweepWidget, &StandardEffectWidget::signalEffectChanged, this, &StandardEffectsPage::handleSweepChanged);
    connect(m_streakWidget, &StandardEffectWidget::signalEffectChanged, this,
            &StandardEffectsPage::handleStreakChanged);
}

QList<StandardEffectWidget *> StandardEffectsPage::editors() const
{
    return {m_fixedColorWidget, m_customRainbowWidget, m_sweepWidget, m_streakWidget};
}

ZVColor StandardEffectsPage::scaledByIntensity(const ZVColor &color, int intensity)
{
    double hue = 0.0;
    double saturation = 0.0;
    double value = 0.0;
    double alpha = 1.0;
    // Alpha starts at 1.0 and is read back with the rest, so it passes through unchanged.
    color.getHsvF(&hue, &saturation, &value, &alpha);
    ZVColor scaled;
    // Only the value is scaled, and hue and saturation stay. Example: a value of 0.8 at intensity
    // 50 gives 0.8 × 50 / 100 = 0.4. Intensity 0 gives value 0, and intensity 100 keeps the value.
    scaled.setHsvF(hue, saturation, value * intensity / kPercent, alpha, 0);
    return scaled;
}

void StandardEffectsPage::handleColorItemClicked(ZVColor color, QString uid)
{
    // qobject_cast yields null for a page that is not a StandardEffectWidget, and the click is
    // then dropped.
    if (auto *editor = qobject_cast<StandardEffectWidget *>(m_standardEffectsStackedWidget->currentWidget()))
        editor->applyLibraryColor(color, uid);
}

void StandardEffectsPage::handleEffectsIndexChanged(int index)
{
    m_standardEffectsStackedWidget->setCurrentIndex(index);
    Q_EMIT signalEffectIndexChanged(index);
}

void StandardEffectsPage::handleFixedColorChanged()
{
    // The editor's colour is unscaled, so the intensity is applied here.
    Q_EMIT signalFixedColorChanged(scaledByIntensity(m_fixedColorWidget->color(), m_fixedColorWidget->getIntensity()));
}

void StandardEffectsPage::handleCustomRainbowChanged()
{
    const int intensity = m_customRainbowWidget->getIntensity();
    QStringList entries;
    // KeepEmptyParts keeps one entry per separator-delimited slot, so the rejoined palette has as
    // many entries, in the same places, as the editor's. Example: three colours joined by two
    // separators come back as three scaled colours joined the same way.
    for (const QString &part : m_customRainbowWidget->palette().split(kListSeparator, Qt::KeepEmptyParts))
        entries.append(scaledByIntensity(ZVColor(part), intensity).toString());
    Q_EMIT signalCustomRainbowChanged(entries.join(kListSeparator), m_customRainbowWidget->speed(),
                                      m_customRainbowWidget->width());
}

void StandardEffectsPage::handleSweepChanged()
{
    const int intensity = m_sweepWidget->getIntensity();
    // Foreground and background get the same intensity, while duration and direction pass through
    // as read.
    Q_EMIT signalSweepChanged(scaledByIntensity(m_sweepWidget->foreground(), intensity),
                              scaledByIntensity(m_sweepWidget->background(), intensity), m_sweepWidget->duration(),
                              m_sweepWidget->isReverse());
}

void StandardEffectsPage::handleStreakChanged()
{
    const int intensity = m_streakWidget->getIntensity();
    // Both colours get the editor's intensity, while duration, the three widths, direction and
    // wrap go out as read.
    Q_EMIT signalStreakChanged(scaledByIntensity(m_streakWidget->background(), intensity),
                               scaledByIntensity(m_streakWidget->pulse(), intensity), m_streakWidget->duration(),
                               m_streakWidget->pulseWidth(), m_streakWidget->forwardTailWidth(),
                               m_streakWidget->reverseTailWidth(), m_streakWidget->isReverse(),
                               m_streakWidget->isWrap());
}

void StandardEffectsPage::emitCurrentEffect()
{
    // The stack index stands for the effect, so the shown editor is the one whose values are
    // emitted. An index outside the four, such as -1 for an empty stack, emits nothing.
    switch (m_standardEffectsStackedWidget->currentIndex()) {
    case FixedColor:
        handleFixedColorChanged();
        break;
    case CustomRainbow:
        handleCustomRainbowChanged();
        break;
    case Sweep:
        handleSweepChanged();
        break;
    case Streak:
        handleStreakChanged();
        break;
    default:
        break;
    }
}

void StandardEffectsPage::refreshEditors()
{
    m_fixedColorWidget->setColor(m_fixedColorWidget->color());
    m_sweepWidget->repaintForegroundSwatch(m_sweepWidget->foreground());
    m_sweepWidget->repaintBackgroundSwatch(m_sweepWidget->background());
    m_streakWidget->repaintBackgroundSwatch(m_streakWidget->background());
    m_streakWidget->repaintPulseSwatch(m_streakWidget->pulse());
}
