#pragma once

#include "propertywidget.h"

class QLineEdit;
class QRadioButton;
class QRegularExpressionValidator;

// The keypad's DMX output: broadcast, or unicast to an address that the
// keypad settings hold. Switching to unicast also reports the address
// ("Unicast IP Address"), so both are written together.
class PropertyNetworkMode : public PropertyWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyNetworkMode)

public:
    static inline const QString kBroadcast = QStringLiteral("Broadcast");
    static inline const QString kUnicast = QStringLiteral("Unicast");
    static inline const QString kAddressProperty = QStringLiteral("Unicast IP Address");
    static constexpr int kRowHeightTwoLines = 84;
    static constexpr int kSecondLineIndent = 224;
    static constexpr int kAddressWidth = 188;

    explicit PropertyNetworkMode(QWidget *parent = nullptr);
    ~PropertyNetworkMode() override;

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }

public Q_SLOTS:
    void onReset() override;
    void onApply() override;
    void handleBroadcastToggled();
    void onTextChanged();
    void onUndo() override;

private:
    void showMode(bool broadcast, const QString &address);

    QRadioButton *m_broadcast;
    QRadioButton *m_unicast;
    QLineEdit *m_address;
    QRegularExpressionValidator *m_addressValidator = nullptr;
    QString m_storedAddress;
    bool m_storedBroadcast = true;
};
