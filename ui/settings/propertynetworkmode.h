#pragma once

#include "propertywidget.h"

#include <functional>

class QLineEdit;
class QRadioButton;

// The keypad's DMX output: broadcast, or unicast to an address that the
// keypad settings hold. Switching to unicast also reports the address
// ("Unicast IP Address"), so both are written together. Switching back to
// broadcast withdraws an address the host's check refuses (Broadcast takes
// none, so it must not hold the mode back); a whole address stays pending
// and is written with the mode.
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

    // Whether an address may be written (the settings page's check); none
    // set: every address stays pending.
    using AddressCheck = std::function<bool(const QString &)>;
    void setAddressCheck(AddressCheck check) { m_addressCheck = std::move(check); }

    void setValue(const QString &value) override;
    bool isModified() const override { return undoVisible(); }
    void showWrittenText(const QString &text) override;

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
    AddressCheck m_addressCheck;
    QString m_storedAddress;
    bool m_storedBroadcast = true;
};
