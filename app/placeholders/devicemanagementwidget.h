#pragma once
// Stand-in until the devices panel is built; see README.md here. It holds
// the device tree view under its real object name and nothing else.

#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

class DeviceManagementWidget : public QWidget
{
    Q_OBJECT

public:
    explicit DeviceManagementWidget(QWidget *parent = nullptr)
        : QWidget(parent)
        , m_tree(new QTreeView(this))
    {
        setObjectName(QStringLiteral("DeviceManagementWidget"));
        m_tree->setObjectName(QStringLiteral("treeViewDevices"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_tree);
    }

    QTreeView *getTreeView() const { return m_tree; }
    void setSortRoles(int ethernetRole, int fixtureRole) { Q_UNUSED(ethernetRole) Q_UNUSED(fixtureRole) }
    void setSortAscending(bool ascending) { Q_UNUSED(ascending) }
    void resortTree() {}
    void expandAll() { m_tree->expandAll(); }
    void showContextMenu() {}

public Q_SLOTS:
    void handleSetTreeFocus() { m_tree->setFocus(); }

Q_SIGNALS:
    void rightClickOnSelectedItemTriggered();

private:
    QTreeView *m_tree;
};
