#include "effecttimeeditwidget.h"

#include "uieffectslog.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTime>

#include <algorithm>

namespace {

constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;
// Any larger count of one unit already exceeds the maximum: counting stops
// there, so 64-bit arithmetic never overflows whatever is typed.
constexpr qint64 kCountCap = EffectTimeEditWidget::kMaximumSeconds + 1;

// The pieces of the two forms, shared by the input filter and the parser.
// Each is written so that a text splits into pieces in one way only: a long
// run of digits then costs linear time to refuse, never a search through
// every split of it (which would freeze the window on a pasted text).
const QString kNumber = QStringLiteral("\\d*(?:\\.\\d*)?");
const QString kFilledNumber = QStringLiteral("(?:\\d+(?:\\.\\d*)?|\\.\\d*)");
const QString kHoursWord = QStringLiteral("hours|hour|hs|h");
const QString kMinutesWord = QStringLiteral("minutes|minute|mins|min|m");
const QString kSecondsWord = QStringLiteral("seconds|second|secs|sec|s");
const QString kField = QStringLiteral("\\d*(?:[.,]\\d*)?");

// What may be typed: one form or the other, whitespace where a person puts it.
QString inputPattern()
{
    // Whitespace may stand between a number and its word only when there is
    // a number, so that runs of whitespace also split in one way only.
    const QString part = QStringLiteral("(?:(?:%1\\s*)?(?:%2)\\s*)?");
    const QString unitForm = QStringLiteral("\\s*") + part.arg(kFilledNumber, kHoursWord)
        + part.arg(kFilledNumber, kMinutesWord) + part.arg(kFilledNumber, kSecondsWord);
    // Fields are parted by ":": without it, "12" could be one field or two.
    const QString colonForm = kField + QStringLiteral("(?::\\s*%1){0,3}").arg(kField);
    return QStringLiteral("(?:%1)|(?:%2)").arg(unitForm, colonForm);
}

// The unit form of a prepared text (no whitespace): number and word per part.
const QRegularExpression &unitFormExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^(?:(%1)(%2))?(?:(%1)(%3))?(?:(%1)(%4))?$").arg(kNumber, kHoursWord, kMinutesWord,
                                                                         kSecondsWord),
        QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// The colon form of a prepared text: four fields.
const QRegularExpression &colonFormExpression()
{
    static const QRegularExpression expression(
        QStringLiteral("^(%1)(?::(%1))?(?::(%1))?(?::(%1))?$").arg(kField));
    return expression;
}

// The whole part of a decimal number ("." or "," as its mark), counted up to
// kCountCap; false when the number has no digit at all. Truncating toward
// zero never needs the fraction: nothing here is negative.
bool wholePart(const QString &number, qint64 *out)
{
    if (!std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    qint64 whole = 0;
    for (const QChar c : number) {
        if (!c.isDigit())
            break;
        whole = std::min(kCountCap, whole * 10 + c.digitValue());
    }
    *out = whole;
    return true;
}

// Each count is at most kCountCap, so the sum stays far inside 64 bits.
qint64 totalSeconds(qint64 hours, qint64 minutes, qint64 seconds)
{
    return hours * kSecondsPerHour + minutes * kSecondsPerMinute + seconds;
}

bool parseUnitForm(const QRegularExpressionMatch &match, qint64 *result)
{
    qint64 counts[3] = {0, 0, 0}; // hours, minutes, seconds
    for (int part = 0; part < 3; ++part) {
        const int wordGroup = 2 * part + 2;
        if (!match.hasCaptured(wordGroup) || match.captured(wordGroup).isEmpty())
            continue;
        if (!wholePart(match.captured(wordGroup - 1), &counts[part]))
            return false;
    }
    *result = totalSeconds(counts[0], counts[1], counts[2]);
    return true;
}

// Fields from the last to the first, empty ones skipped: seconds, minutes,
// hours. A fourth field has no place and fails the parse.
bool parseColonForm(const QRegularExpressionMatch &match, qint64 *result)
{
    qint64 counts[3] = {0, 0, 0}; // seconds, minutes, hours
    int found = 0;
    for (int field = 4; field >= 1; --field) {
        const QString text = match.captured(field);
        if (text.isEmpty())
            continue;
        if (found == 3 || !wholePart(text, &counts[found]))
            return false;
        ++found;
    }
    *result = totalSeconds(counts[2], counts[1], counts[0]);
    return true;
}

} // namespace

EffectTimeEditWidget::EffectTimeEditWidget(QWidget *parent, int minimum)
    : QLineEdit(parent)
    , m_minimum(minimum)
{
    const QRegularExpression pattern(inputPattern(), QRegularExpression::CaseInsensitiveOption);
    setValidator(new QRegularExpressionValidator(pattern, this));
}

int EffectTimeEditWidget::value() const
{
    bool ok = false;
    const int seconds = parseDuration(text(), &ok);
    return ok ? std::max(seconds, m_minimum) : m_value;
}

bool EffectTimeEditWidget::isAboveMaximum() const
{
    bool ok = false;
    const qint64 seconds = parseTotal(text(), &ok);
    return ok && seconds > kMaximumSeconds;
}

void EffectTimeEditWidget::setValue(int seconds)
{
    m_value = seconds;
    setText(formatDuration(seconds));
}

int EffectTimeEditWidget::parseDuration(const QString &text, bool *ok)
{
    return int(std::min<qint64>(parseTotal(text, ok), kMaximumSeconds));
}

qint64 EffectTimeEditWidget::parseTotal(const QString &text, bool *ok)
{
    bool parsed = false;
    qint64 seconds = 0;
    const QString simplified = text.simplified();
    if (simplified.isEmpty()) {
        parsed = true;
    } else {
        QString prepared = simplified;
        prepared.replace(QLatin1Char(':'), QStringLiteral(":0"));
        prepared.remove(QRegularExpression(QStringLiteral("\\s")));
        if (const QRegularExpressionMatch unit = unitFormExpression().match(prepared); unit.hasMatch()) {
            parsed = parseUnitForm(unit, &seconds);
        } else if (const QRegularExpressionMatch colon = colonFormExpression().match(prepared); colon.hasMatch()) {
            parsed = parseColonForm(colon, &seconds);
        } else {
            qCDebug(lcUiEffects).noquote().nospace()
                << "Failed to parse simplified time string:" << prepared << " originally:" << text;
        }
    }
    if (ok)
        *ok = parsed;
    return parsed ? seconds : 0;
}

QString EffectTimeEditWidget::formatDuration(int seconds)
{
    const int shown = seconds >= kSecondsPerDay ? seconds % kSecondsPerDay : seconds;
    const QTime time = QTime(0, 0).addSecs(shown);
    if (time.hour() >= 1)
        return time.toString(QStringLiteral("H:mm:ss"));
    if (time.minute() >= 1)
        return time.toString(QStringLiteral("m:ss"));
    return time.toString(QStringLiteral("'0:'ss"));
}
