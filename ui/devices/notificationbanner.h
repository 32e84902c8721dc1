#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

class QFrame;
class QHBoxLayout;
class QLabel;

// A one-line status strip of a page: an error icon and a message. The page
// that owns it creates it hidden, sets a message and shows or hides it; the
// banner never shows itself and has no mouse handling of its own.
class NotificationBanner : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY(NotificationBanner)

public:
    static inline const QString kIconPath = QStringLiteral(":/Resources/task-error.svg");
    static inline const QString kDefaultText =
        QStringLiteral("Properties have not yet been read for this <device/fixture>");
    static constexpr QSize kInitialSize{1000, 62};

    explicit NotificationBanner(QWidget *parent = nullptr);
    ~NotificationBanner() override;

    // Replaces the message. Some callers pass a detail line as well; it is
    // accepted and not shown.
    void setText(const QString &text, const QString &detail = QString());
    QString text() const;

public Q_SLOTS:
    // Emits clicked: a page connects the banner's clicks this way.
    void onStatusClicked();

Q_SIGNALS:
    void clicked();

private:
    struct Form
    {
        QHBoxLayout *outerLayout;
        QFrame *frame;
        QHBoxLayout *rowLayout;
        QLabel *labelIcon;
        QLabel *labelMessage;
    };
    void setupForm();

    std::unique_ptr<Form> m_form;
};
