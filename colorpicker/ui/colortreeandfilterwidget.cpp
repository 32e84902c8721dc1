/*
 * Builds a panel of three tool buttons, a filter box and a library tree, then wires them together.
 * Text typed in the filter box goes both to the tree's own filter and to one process-wide string.
 * That string is read back into the box when the panel is built and whenever its tree reports
 * `showed`. The tree's selection enables or disables the export button. New-group and import
 * requests go to the library singleton, and export is delegated to the tree.
 */
#include "colortreeandfilterwidget.h"

#include "filterbox.h"
#include "pickerimages.h"
#include "prompter.h"
#include "zvcolorlibrary.h"
#include "zvcolorlibrarytreeview.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QSettings>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

namespace ZVColorPickerLib {

namespace {
constexpr int kFormWidth = 364;
constexpr int kFormHeight = 510;
constexpr int kIconSide = 24;
constexpr int kSpacerWidth = 40;
constexpr int kSpacerHeight = 20;

// Shared by every panel; lives as long as the process, never stored.
QString &savedFilterText()
{
    // A function-local static, built on first call, so every panel reads and writes this one
    // string through the returned reference.
    static QString text;
    return text;
}

// The button is parented to `parent`, so Qt deletes it with that widget; its icon is drawn at 24 x
// 24 pixels.
QToolButton *toolButton(const char *name, const QString &icon, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(icon));
    button->setIconSize(QSize(kIconSide, kIconSide));
    return button;
}
} // namespace

ColorTreeAndFilterWidget::ColorTreeAndFilterWidget(QWidget *parent)
    : QWidget(parent)
{
    // Must run before the connects below, because it creates the child widgets whose pointers they
    // use; until then those members are null.
    buildForm();
    connect(m_filterBox, &QLineEdit::textChanged, m_treeView, &ZVColorLibraryTreeView::handleFilterChanged);
    connect(m_filterBox, &QLineEdit::textChanged, this, &ColorTreeAndFilterWidget::handleFilterChanged);
    connect(m_newGroupButton, &QToolButton::clicked, this, &ColorTreeAndFilterWidget::handleNewGroupButtonClicked);
    connect(m_loadGroupButton, &QToolButton::clicked, this, &ColorTreeAndFilterWidget::handleLoadGroupFromFile);
    connect(m_exportButton, &QToolButton::clicked, this,
            &ColorTreeAndFilterWidget::handleExportSwatchesButtonClicked);
    connect(m_treeView, &ZVColorLibraryTreeView::selectionChangedSignal, this,
            &ColorTreeAndFilterWidget::handleSelectionChanged);
    // Another panel may have changed the shared text while this tree was hidden, so each time the
    // tree is shown the box is refilled from it.
    connect(m_treeView, &ZVColorLibraryTreeView::showed, this, &ColorTreeAndFilterWidget::reloadSavedFilter);
    // Nothing is selected yet, so export starts disabled until the tree reports a selection.
    m_exportButton->setEnabled(false);
    // Done after the connects, so that a non-empty saved text also reaches the tree's filter
    // through `textChanged`.
    m_filterBox->setText(savedFilterText());
}

QString ColorTreeAndFilterWidget::savedFilter()
{
    return savedFilterText();
}

int ColorTreeAndFilterWidget::widthForWholeListNames() const
{
    // Looks up the inner layout by the object name `buildForm` gives it. If it is not found, zero
    // margins are used.
    const auto *inner = findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
    const QMargins margins = inner ? inner->contentsMargins() : QMargins();
    // Only the inner layout's margins are added, because the outer layout has zero margins and
    // spacing.
    return m_treeView->widthForWholeListNames() + margins.left() + margins.right();
}

void ColorTreeAndFilterWidget::buildForm()
{
    // An object name already set by the caller is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("ColorTreeAndFilterWidget"));
    resize(kFormWidth, kFormHeight);
    setWindowTitle(tr("Form"));
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *inner = new QVBoxLayout;
    inner->setObjectName(QStringLiteral("verticalLayout"));
    auto *buttonBar = new QHBoxLayout;
    buttonBar->setObjectName(QStringLiteral("colorTreeButtonBar"));

    m_newGroupButton = toolButton("newGroupButton", PickerImages::kAddColorGroup, this);
    m_newGroupButton->setToolTip(tr("Create a new User Group."));
    m_newGroupButton->setText(tr("Create New User Group"));
    m_loadGroupButton = toolButton("loadGroupButton", PickerImages::kImportColors, this);
    m_loadGroupButton->setPopupMode(QToolButton::InstantPopup);
    m_loadGroupButton->setToolButtonStyle(Qt::ToolButtonFollowStyle);
    m_loadGroupButton->setArrowType(Qt::NoArrow);
    m_loadGroupButton->setToolTip(tr("Import swatches from a file to a new User Group."));
    m_loadGroupButton->setText(tr("Import Group..."));
    m_exportButton = toolButton("exportButton", PickerImages::kExportIcon, this);
    m_exportButton->setToolTip(tr("Export selected swatches to a file."));
    m_exportButton->setText(tr("Export Swatches..."));
    buttonBar->addWidget(m_newGroupButton);
    buttonBar->addWidget(m_loadGroupButton);
    buttonBar->addWidget(m_exportButton);
    // The expanding spacer takes the leftover width, so the three buttons stay packed at the left.
    buttonBar->addItem(new QSpacerItem(kSpacerWidth, kSpacerHeight, QSizePolicy::Expanding, QSizePolicy::Minimum));

    m_filterBox = new ZVWidgetsLib::FilterBox(this);
    m_filterBox->setObjectName(QStringLiteral("treeViewFilter"));
    m_treeView = new ZVColorLibraryTreeView(this);
    m_treeView->setObjectName(QStringLiteral("colorTreeView"));
    inner->addLayout(buttonBar);
    inner->addWidget(m_filterBox);
    inner->addWidget(m_treeView);
    outer->addLayout(inner);
}

void ColorTreeAndFilterWidget::handleNewGroupButtonClicked()
{
    ZVColorLibrary::instance()->createColorList(tr("New Color Group"), true);
}

void ColorTreeAndFilterWidget::handleLoadGroupFromFile()
{
    QSettings settings;
    // Import uses the same settings key as the tree view's export, so both dialogs open in the
    // last folder used by either; the home folder is the default.
    const QString folder = settings.value(ZVColorLibraryTreeView::kExportDirKey, QDir::homePath()).toString();
    const QString file =
        Prompter::current()->openFileName(this, tr("Load Color Group From File"), folder,
                                          tr("ZV Color Files (*.zvcolors);;All Files (*.* *)"));
    // On an empty file name nothing is stored or loaded.
    if (file.isEmpty())
        return;
    // The chosen file's folder is saved before loading, so the next dialog opens there.
    settings.setValue(ZVColorLibraryTreeView::kExportDirKey, QFileInfo(file).absolutePath());
    ZVColorLibrary::instance()->loadFile(file);
}

void ColorTreeAndFilterWidget::handleExportSwatchesButtonClicked()
{
    m_treeView->handleExportRequest();
}

void ColorTreeAndFilterWidget::handleSelectionChanged(QItemSelection selected, QItemSelection)
{
    // Only the newly selected set carried by the signal is checked; the deselected set is ignored.
    m_exportButton->setEnabled(!selected.isEmpty());
}

void ColorTreeAndFilterWidget::handleFilterChanged(QString text)
{
    // Writes through to the shared string that every other panel reloads from when its tree is
    // shown.
    savedFilterText() = text;
}

void ColorTreeAndFilterWidget::reloadSavedFilter()
{
    m_filterBox->setText(savedFilterText());
}

} // namespace ZVColorPickerLib
