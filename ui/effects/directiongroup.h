/*
 * Returns the box and its two radio buttons so the caller can read and set the direction. Both
 * buttons have the box as parent, which makes them exclusive of each other in Qt, and neither
 * starts checked.
 */
#pragma once

#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>

// The untitled box with the "Forward" and "Reverse" buttons of the sweep and
// streak editors, added to `row`.
struct DirectionGroup
{
    QGroupBox *box;
    QRadioButton *forward;
    QRadioButton *reverse;
};

inline DirectionGroup addDirectionGroup(QWidget *owner, QHBoxLayout *row)
{
    constexpr int kBoxHeight = 40;
    DirectionGroup group {};
    group.box = new QGroupBox(owner);
    group.box->setObjectName(QStringLiteral("groupBox"));
    group.box->setFixedHeight(kBoxHeight);
    auto *layout = new QHBoxLayout(group.box);
    group.forward = new QRadioButton(QObject::tr("Forward"), group.box);
    group.forward->setObjectName(QStringLiteral("m_radioButtonForward"));
    group.reverse = new QRadioButton(QObject::tr("Reverse"), group.box);
    group.reverse->setObjectName(QStringLiteral("m_radioButtonReverse"));
    layout->addWidget(group.forward);
    layout->addWidget(group.reverse);
    // The stretch after the box keeps it at the row's left edge.
    row->addWidget(group.box);
    row->addStretch(1);
    return group;
}
