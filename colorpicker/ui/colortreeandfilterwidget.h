#pragma once

#include <QItemSelection>
#include <QWidget>

class QToolButton;

namespace ZVWidgetsLib {
class FilterBox;
}

namespace ZVColorPickerLib {

class ZVColorLibraryTreeView;

// The colour library panel beside the effect editors: new-group, import and
// export buttons, the filter box and the library tree. The filter text is
// shared by every panel of the process: a panel whose tree is shown takes
// the text last typed in any panel.
class ColorTreeAndFilterWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ColorTreeAndFilterWidget(QWidget *parent = nullptr);

    ZVColorLibraryTreeView *treeView() const { return m_treeView; }
    // The panel's width at which its tree draws every list name whole.
    int widthForWholeListNames() const;
    // The filter text last typed in any panel of the process.
    static QString savedFilter();

private Q_SLOTS:
    void handleNewGroupButtonClicked();
    void handleLoadGroupFromFile();
    void handleExportSwatchesButtonClicked();
    void handleSelectionChanged(QItemSelection selected, QItemSelection deselected);
    void handleFilterChanged(QString text);
    void reloadSavedFilter();

private:
    void buildForm();

    QToolButton *m_newGroupButton = nullptr;
    QToolButton *m_loadGroupButton = nullptr;
    QToolButton *m_exportButton = nullptr;
    ZVWidgetsLib::FilterBox *m_filterBox = nullptr;
    ZVColorLibraryTreeView *m_treeView = nullptr;
};

} // namespace ZVColorPickerLib
