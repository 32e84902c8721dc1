#pragma once

#include <QFrame>

class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

// The search field above the device tree and its "Add filter" menu. Typing
// sends the search text once it has two characters (one character clears
// the search); the menu offers one filter row each for device type, device
// state and firmware version, each once at a time. While the line edit has
// the focus the dynamic property "hasFocus" is true, which the style sheet
// draws as a black border.
class SearchWidget : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY(SearchWidget)

public:
    static constexpr int kMinSearchLength = 2;
    static inline const char *const kFocusProperty = "hasFocus";

    explicit SearchWidget(QWidget *parent = nullptr);

    // Offers the role's filter in the menu again (its row was removed).
    void showFilterOption(int role);
    // Empties the search field, as its clear button does.
    void clearSearch();

Q_SIGNALS:
    void signalSearchTextChanged(QString searchText);
    void signalFilterAdded(int role);
    // Declared for the panel's connections; filter rows emit their own.
    void signalFilterRemoved(int role);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    void onSearchTextChanged();
    void onSearchClear();
    void onFocus(bool hasFocus);
    void onFilterDeviceType();
    void onFilterDeviceState();
    void onFilterFirmwareVersion();

private:
    void buildForm();
    void hideFilterOption(QAction *action, int role);
    QAction *actionForRole(int role) const;

    QLineEdit *m_lineEditSearch;
    QPushButton *m_pushButtonAddFilter;
    QMenu *m_filterMenu;
    QAction *m_deviceTypeAction;
    QAction *m_deviceStateAction;
    QAction *m_firmwareVersionAction;
};
