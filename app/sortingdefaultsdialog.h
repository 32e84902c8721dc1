#pragma once

#include "preferencedialog.h"

class QComboBox;
class QRadioButton;

// "Sorting Defaults": the device-tree roles by which supplies and fixtures
// are sorted at the next start, and the direction.
class SortingDefaultsDialog : public PreferenceDialog
{
    Q_OBJECT

public:
    explicit SortingDefaultsDialog(QWidget *parent);

    // Select the entry carrying the role; an unknown role keeps the current
    // entry (the first one of a new dialog). No change signal is emitted.
    void setEthernetRole(int role);
    void setFixtureRole(int role);
    int getEthernetRole() const;
    int getFixtureRole() const;
    void setAscending(bool ascending);
    bool isAscending() const;

private:
    QComboBox *m_ethernet;
    QComboBox *m_fixtures;
    QRadioButton *m_ascending;
    QRadioButton *m_descending;
};
