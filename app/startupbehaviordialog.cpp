/*
 * Asks how connected supplies and lights are found at start: two radio buttons choose manual or
 * automatic discovery and a check box holds the inverse of the ask-at-startup flag, all stacked
 * under a wrapped explanation.
 */
#include "startupbehaviordialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

// Both radio buttons share one parent, so Qt's auto-exclusivity keeps at most one of them checked.
StartupBehaviorDialog::StartupBehaviorDialog(QWidget *parent)
    : PreferenceDialog(tr("Startup behavior"), parent)
    , m_manual(new QRadioButton(tr("Discover and read manually"), this))
    , m_automatic(new QRadioButton(tr("Discover and read automatically"), this))
    , m_dontAsk(new QCheckBox(tr("Don't ask me again"), this))
{
    setMinimumWidth(kMinimumWidth);
    auto *info = new QLabel(tr("How do you want the program to detect and read all connected power supplies and "
                               "lights at startup?\nYou can change this setting anytime in Preferences."),
                            this);
    info->setWordWrap(true);
    m_manual->setObjectName(QStringLiteral("radioButtonManual"));
    m_automatic->setObjectName(QStringLiteral("radioButtonAutomatic"));
    m_dontAsk->setObjectName(QStringLiteral("checkBoxDontAsk"));
    pageLayout()->addWidget(info);
    pageLayout()->addWidget(m_manual);
    pageLayout()->addWidget(m_automatic);
    pageLayout()->addWidget(m_dontAsk);
    finishLayout();
}

void StartupBehaviorDialog::setDiscoverAutomatically(bool automatic)
{
    (automatic ? m_automatic : m_manual)->setChecked(true);
}

bool StartupBehaviorDialog::isDiscoverAutomatically() const
{
    return m_automatic->isChecked();
}

void StartupBehaviorDialog::setQueryAtStartup(bool query)
{
    m_dontAsk->setChecked(!query);
}

bool StartupBehaviorDialog::getQueryAtStartup() const
{
    return !m_dontAsk->isChecked();
}

void StartupBehaviorDialog::setQueryOptionVisible(bool visible)
{
    m_dontAsk->setVisible(visible);
    // Shrinks the dialog into the space the hidden box leaves; showing it again does not resize
    // here.
    if (!visible)
        adjustSize();
}
