#pragma once

#include "preferencedialog.h"

class QCheckBox;
class QRadioButton;

// "Startup behavior": whether all supplies and lights are discovered and
// read right after start, and (only when asked at start-up) whether to ask
// again next time.
class StartupBehaviorDialog : public PreferenceDialog
{
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 470;

    explicit StartupBehaviorDialog(QWidget *parent);

    void setDiscoverAutomatically(bool automatic);
    bool isDiscoverAutomatically() const;
    // "Don't ask me again" shows the negation of the query flag.
    void setQueryAtStartup(bool query);
    bool getQueryAtStartup() const;
    void setQueryOptionVisible(bool visible);

private:
    QRadioButton *m_manual;
    QRadioButton *m_automatic;
    QCheckBox *m_dontAsk;
};
