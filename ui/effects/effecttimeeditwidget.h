#pragma once

#include <QLineEdit>
#include <QString>

// The one-line field in which an effect duration is typed in whole seconds,
// either with unit words ("1h 30m", "90 secs", units in the order hours,
// minutes, seconds) or in colon form ("1:30", "1:00:00"). A validator refuses
// keystrokes that cannot lead to either form. The field has no signals of
// its own: owners follow textEdited and editingFinished and read value().
// Typing never changes the stored value; setValue() does, and shows it as
// "H:mm:ss", "m:ss" or "0:ss".
class EffectTimeEditWidget : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY(EffectTimeEditWidget)

public:
    // The longest duration an effect takes: 23:59:59. Parsed texts saturate
    // here, so a huge entry reads as the maximum and never overflows.
    static constexpr int kMaximumSeconds = 86399;
    static constexpr int kSecondsPerDay = 86400;

    explicit EffectTimeEditWidget(QWidget *parent = nullptr, int minimum = 1);

    // The seconds of the current text, at least the minimum and at most
    // kMaximumSeconds; the stored value when the text does not parse.
    // Stores nothing.
    int value() const;
    // Whether the current text parses to more than kMaximumSeconds, so that
    // an owner can show the maximum in place of what was typed.
    bool isAboveMaximum() const;
    int minimum() const { return m_minimum; }
    // Stores the seconds and shows them formatted (textChanged, never textEdited).
    void setValue(int seconds);

    // Seconds of a unit-form or colon-form text, saturated at kMaximumSeconds;
    // 0 with ok false when the text is neither.
    static int parseDuration(const QString &text, bool *ok);
    static QString formatDuration(int seconds);

private:
    static qint64 parseTotal(const QString &text, bool *ok);

    int m_value = 1;
    int m_minimum = 1;
};
