#pragma once

#include "propertywidget.h"

#include <QList>

class QComboBox;

// The fixture colour profile of a device, chosen by name from the profile
// catalogue; the row reports and takes the profile's catalogue index. A few
// profiles are never offered (the catalogue's special ones and those no
// device may be set to).
class PropertyFixtureType : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyFixtureType)

public:
    static inline const QString kLabel = QStringLiteral("Fixture Type");
    static inline const QList<int> kHiddenProfiles = {21, 22, 25, 26, 27, 28, 29, 30};
    static constexpr int kRowWidth = 648;

    explicit PropertyFixtureType(QWidget *parent = nullptr);
    ~PropertyFixtureType() override;

    // Only the reported name: the label always reads "Fixture Type".
    void setPropertyName(const QString &name) override;
    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void setEditorToolTip(const QString &text) override;

    // Profile indices in list order.
    QList<int> listedIndices() const;

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void onSelectionChanged();
    void onUndo() override;

private:
    QComboBox *m_comboBox;
    int m_storedIndex = 0;
};
