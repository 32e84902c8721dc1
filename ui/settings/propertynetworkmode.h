#pragma once

#include "propertywidget.h"

#include <functional>
#include <optional>

class QLineEdit;
class QRadioButton;

// A supply's DMX output: broadcast, or unicast to an address (the keypad's
// is held by the keypad settings, another supply's by its own "Unicast IP
// Address"). Switching to unicast also reports the address, so both are
// written together; a supply without such an address shows no address
// field and is written the mode alone. Switching back to broadcast
// withdraws an address the host's check refuses (Broadcast takes none, so
// it must not hold the mode back); a whole address stays pending and is
// written with the mode.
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

    // The address shown with a value, read when the value is set: the
    // address, or none for devices that have no unicast address. None set:
    // the keypad settings' address.
    using AddressSource = std::function<std::optional<QString>()>;
    void setAddressSource(AddressSource source) { m_addressSource = std::move(source); }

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
    AddressSource m_addressSource;
    bool m_hasAddress = true;
    QString m_storedAddress;
    bool m_storedBroadcast = true;
};
