#pragma once

#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPushButton;

// The sort row above the device tree: the ascending/descending box, the
// "Sort by" menu button with one submenu for Ethernet devices (data
// supplies) and one for fixtures, and the label with the number of search
// results. It emits device tree roles; the devices panel hands them to the
// sort and filter proxy.
class SortWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(SortWidget)

public:
    static constexpr int kEthernetKind = 2;
    static constexpr int kFixtureKind = 4;
    static constexpr int kNameRole = 0;
    static constexpr int kNoCount = -1;

    explicit SortWidget(QWidget *parent = nullptr);

    void setSortRoles(int ethernetRole, int fixtureRole);
    void setSortAscending(bool ascending);
    void setResultCount(int count);
    void updateSortTexts();

    // "No results", "1 result", "12 results"; empty for -1.
    static QString resultText(int count);

Q_SIGNALS:
    void signalSortOrderChanged(bool ascending);
    void signalSortRoleChanged(int type, int role);

protected:
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    void onSortOrderChanged(bool ascending);
    void onSortEthernetIPAddress();
    void onSortEthernetName();
    void onSortEthernetSerial();
    void onSortEthernetType();
    void onSortFixturesDMX();
    void onSortFixturesSerial();
    void onSortFixturesNameType();
    void onSortFixturesLocation();

private:
    void buildForm();
    void chooseEthernet(int role);
    void chooseFixture(int role);
    void updateOrderToolTip(bool ascending);

    QCheckBox *m_checkBoxSortOrder;
    QPushButton *m_pushButtonSortMenu;
    QLabel *m_labelResults;
    QMenu *m_sortMenu;
    QMenu *m_ethernetMenu = nullptr;
    QMenu *m_fixturesMenu = nullptr;
    QString m_ethernetSortText;
    QString m_fixtureSortText;
};
