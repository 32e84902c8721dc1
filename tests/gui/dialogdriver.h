#pragma once

// Acts as the user on a modal dialog the code under test opens with exec():
// when a dialog of the given class is shown, `act` runs on it from the
// dialog's own event loop (as the user's first action would), for example
// clicking its Save or Cancel button with QTest::mouseClick. Counts the
// dialogs it saw. No timer is involved: the dialog's showing triggers it.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QPointer>

#include <functional>

class DialogDriver : public QObject
{
public:
    DialogDriver(const char *className, std::function<void(QDialog *)> act)
        : m_className(className)
        , m_act(std::move(act))
    {
        qApp->installEventFilter(this);
    }
    ~DialogDriver() override { qApp->removeEventFilter(this); }

    int seen() const { return m_seen; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->inherits(m_className)) {
            auto *dialog = qobject_cast<QDialog *>(watched);
            if (dialog) {
                ++m_seen;
                QPointer<QDialog> guard(dialog);
                QMetaObject::invokeMethod(
                    this, [this, guard] { if (guard) m_act(guard); }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const char *m_className;
    std::function<void(QDialog *)> m_act;
    int m_seen = 0;
};
