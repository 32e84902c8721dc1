#pragma once

#include "zvcolor.h"

#include <QComboBox>

namespace ZVColorPickerLib {

// The fixture colour profiles as a combo box, sorted by name; each item's
// data is its profile index. Only a choice by the user emits
// selectedProfile; setting `profile` from code is silent.
class ProfileSelector : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(int profile READ profile WRITE setProfile)

public:
    // An empty list stands for every profile of the catalogue.
    explicit ProfileSelector(QWidget *parent = nullptr, const QList<int> &profiles = {});

    int profile() const;
    // Selects the item of the profile; an index no item holds changes nothing.
    void setProfile(int profile);

Q_SIGNALS:
    void selectedProfile(ColorUtils::TonalockProfileID profile);

public Q_SLOTS:
    void handleIndexChanged(int index);
};

} // namespace ZVColorPickerLib
