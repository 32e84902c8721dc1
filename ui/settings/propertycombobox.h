#pragma once

#include "propertywidget.h"

class QComboBox;

// A property chosen from a list of texts. A placeholder entry ("--") stands
// first for a missing or differing value and cannot be chosen by the user;
// a value the list does not hold shows it too.
class PropertyComboBox : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyComboBox)

public:
    explicit PropertyComboBox(QWidget *parent = nullptr);
    ~PropertyComboBox() override;

    void setItems(const QStringList &items) override;
    void addPlaceholderItem(const QString &text) override;
    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void setEditorToolTip(const QString &text) override;
    void setReadOnly(bool readOnly) override;

    int storedIndex() const { return m_storedIndex; }

    // Gives a combo box the list popup every property row uses.
    static void usePlainPopup(QComboBox *comboBox);

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onSelectionChanged();

protected:
    void onUndo() override;

private:
    QComboBox *m_comboBox;
    int m_storedIndex = 0;
};
