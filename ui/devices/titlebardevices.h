#pragma once

#include <QWidget>

class QToolButton;

// A black title bar with search, filter and close buttons, all hidden at
// start. Toggling the filter button is reported as signalFilterToggled.
class TitleBarDevices : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(TitleBarDevices)

public:
    explicit TitleBarDevices(QWidget *parent = nullptr);

Q_SIGNALS:
    void signalFilterToggled(bool checked);

protected:
    void paintEvent(QPaintEvent *event) override;

private Q_SLOTS:
    void handleToggleFilter(bool checked);

private:
    QToolButton *m_toolButtonSearch;
    QToolButton *m_toolButtonFilter;
    QToolButton *m_toolButtonClose;
};
