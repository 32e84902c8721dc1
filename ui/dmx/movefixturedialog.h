#pragma once

#include <QDialog>

class QDialogButtonBox;
class QSpinBox;

// The small dialog of "Move all fixtures on map to one address...": one
// DMX address (1 to 512) for every fixture on the map; dmxChannel gives it
// as a 0-based channel.
class MoveFixtureDialog : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY(MoveFixtureDialog)

public:
    static constexpr int kFirstAddress = 1;
    static constexpr int kLastAddress = 512;

    explicit MoveFixtureDialog(QWidget *parent = nullptr);

    int dmxChannel() const;

private:
    QSpinBox *m_dmxAddressSpinBox = nullptr;
    QDialogButtonBox *m_buttonBox = nullptr;
};
