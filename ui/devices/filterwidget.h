#pragma once

#include <QStringList>
#include <QVariant>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

// One filter row under the search field: a remove box, the name of the
// filtered role ("Device type", "Device state", "Firmware version") and a
// combo of the values to filter on. The devices panel fills the values and
// turns the chosen one into a role filter of the sort and filter proxy.
class FilterWidget : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(FilterWidget)

public:
    static inline const QString kPlaceholder = QStringLiteral("Select option");

    FilterWidget(QWidget *parent, int role);

    int getRole() const { return m_role; }
    int currentIndex() const;
    void clearSelection();
    void setValues(const QStringList &values);

    // The role's label text; empty for a role without a filter row.
    static QString roleName(int role);

Q_SIGNALS:
    void signalFilterChanged(int type, QVariant value);
    void signalFilterRemoved(int filterRole);

private Q_SLOTS:
    void onRemove();
    void onSelection(int index);

private:
    void buildForm();
    void addValue(const QString &text);

    QCheckBox *m_checkBoxRemove;
    QLabel *m_labelFilterType;
    QComboBox *m_comboBoxFilterValues;
    int m_role;
    QStringList m_values;
};
