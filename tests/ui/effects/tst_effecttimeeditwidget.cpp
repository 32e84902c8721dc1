/*
 * Qt Test suite for EffectTimeEditWidget, a line edit for durations, exercised through key-by-key
 * typing, direct setValue calls and its static parseDuration and formatDuration helpers. Each
 * _data table feeds the slot of the same name, and every test builds its own field with 1 as the
 * second constructor argument, so no state carries from one row to the next. typeInto clears the
 * field and types into it, so the input filter judges each key, and the tests then compare the
 * text and value(). Debug logging is switched on first so that parse-failure lines can be matched
 * with ignoreMessage.
 */
#include "effecttimeeditwidget.h"
#include "screenshot.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QValidator>
#include <QSignalSpy>
#include <QTest>

// The duration field: what typed texts read as, what stored values show as,
// what the input filter refuses, and the saturation of huge entries.
class TestEffectTimeEditWidget : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs initTestCase before the other private slots, then runs those slots in the order
    // declared here.
    void initTestCase();
    void typedText_data();
    void typedText();
    void format_data();
    void format();
    void setValueShowsWithoutTextEdited();
    void filterRefusesUnitsOutOfOrder();
    void unfinishedUnitTextFailsAndKeepsValue();
    void fourthColonFieldKeepsValue();
    void commaReadsAsDecimalMark();
    void editingFinishedOnlyForCompleteText();
    void longPastedTextsAreCheap_data();
    void longPastedTextsAreCheap();
    void aboveMaximum_data();
    void aboveMaximum();
    void refusedEntryShot();

private:
    // A shown field with minimum 1, its text typed key by key.
    static void typeInto(EffectTimeEditWidget &field, const QString &text)
    {
        // Clearing first makes the typed text replace the old text instead of being added to it. A
        // refused key is dropped while later keys still arrive, so "1:2:3:4:5" becomes "1:2:3:45".
        field.clear();
        QTest::keyClicks(&field, text);
    }
};

// Without this rule the failure line is never emitted, and an ignoreMessage expectation that
// receives no message fails the test.
void TestEffectTimeEditWidget::initTestCase()
{
    // The parse failure is a debug line; the test checks it.
    QLoggingCategory::setFilterRules(QStringLiteral("solvane.ui.effects.debug=true"));
}

void TestEffectTimeEditWidget::typedText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("seconds");
    // Empty and zero texts come out as 1 because value() never returns less than the minimum
    // passed to the constructor.
    QTest::newRow("empty reads as the minimum") << QString() << 1;
    QTest::newRow("zero reads as the minimum") << QStringLiteral("0") << 1;
    QTest::newRow("plain seconds") << QStringLiteral("45") << 45;
    QTest::newRow("90 is seconds, not minutes") << QStringLiteral("90") << 90;
    QTest::newRow("minutes and seconds") << QStringLiteral("1:30") << 90;
    QTest::newRow("hours") << QStringLiteral("1:00:00") << 3600;
    QTest::newRow("unit words short") << QStringLiteral("1h30m") << 5400;
    QTest::newRow("unit words long") << QStringLiteral("1 hour 30 minutes") << 5400;
    // The fraction is dropped before the unit applies: 1.9m gives 1 × 60 = 60, not 114.
    QTest::newRow("fraction truncated") << QStringLiteral("1.9m") << 60;
    QTest::newRow("upper case units") << QStringLiteral("2H 5S") << 7205;
    QTest::newRow("trailing colon") << QStringLiteral("1:") << 60;
    QTest::newRow("leading colon") << QStringLiteral(":5") << 5;
    QTest::newRow("fraction of an hour truncated") << QStringLiteral("1.5h") << 3600;
    // Anything past 86399 (23:59:59) is capped there. For example, 24h 1s is 86401 and becomes
    // 86399.
    QTest::newRow("huge hours saturate") << QStringLiteral("9999999h") << 86399;
    QTest::newRow("eleven digits saturate") << QStringLiteral("99999999999") << 86399;
    QTest::newRow("forty digits saturate") << QString(40, QLatin1Char('9')) << 86399;
    QTest::newRow("huge colon hours saturate") << QStringLiteral("99999999999:00:00") << 86399;
    QTest::newRow("one below the maximum") << QStringLiteral("23:59:58") << 86398;
    QTest::newRow("a day and a second") << QStringLiteral("24h 1s") << 86399;
}

void TestEffectTimeEditWidget::typedText()
{
    QFETCH(QString, typed);
    QFETCH(int, seconds);
    // Setting 10 beforehand shows that value() comes from the typed text: the empty row gives 1,
    // not the old 10.
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    field.setValue(10);
    typeInto(field, typed);
    QCOMPARE(field.text(), typed); // the filter let every key through
    QCOMPARE(field.value(), seconds);
}

void TestEffectTimeEditWidget::format_data()
{
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("shown");
    // Below an hour the text is m:ss, and from 3600 upward it is h:mm:ss. Values wrap modulo a
    // day: 90000 − 86400 = 3600 shows as "1:00:00", and −1 shows as 86399, "23:59:59".
    QTest::newRow("zero") << 0 << QStringLiteral("0:00");
    QTest::newRow("seconds only") << 59 << QStringLiteral("0:59");
    QTest::newRow("one minute") << 60 << QStringLiteral("1:00");
    QTest::newRow("last minute form") << 3599 << QStringLiteral("59:59");
    QTest::newRow("one hour") << 3600 << QStringLiteral("1:00:00");
    QTest::newRow("maximum") << 86399 << QStringLiteral("23:59:59");
    QTest::newRow("over a day wraps") << 90000 << QStringLiteral("1:00:00");
    QTest::newRow("seconds and minutes") << 45 << QStringLiteral("0:45");
    QTest::newRow("ninety") << 90 << QStringLiteral("1:30");
    QTest::newRow("negative wraps before midnight") << -1 << QStringLiteral("23:59:59");
}

void TestEffectTimeEditWidget::format()
{
    QFETCH(int, seconds);
    QFETCH(QString, shown);
    EffectTimeEditWidget field(nullptr, 1);
    field.setValue(seconds);
    QCOMPARE(field.text(), shown);
    QCOMPARE(EffectTimeEditWidget::formatDuration(seconds), shown);
}

void TestEffectTimeEditWidget::setValueShowsWithoutTextEdited()
{
    EffectTimeEditWidget field(nullptr, 1);
    QCOMPARE(field.text(), QString());
    QSignalSpy edited(&field, &QLineEdit::textEdited);
    QSignalSpy changed(&field, &QLineEdit::textChanged);
    // A programmatic change fires textChanged once but never textEdited, which QLineEdit emits
    // only for user edits.
    field.setValue(90000);
    QCOMPARE(edited.count(), 0);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(field.text(), QStringLiteral("1:00:00"));
    // The stored value keeps its full size while the text shows it modulo a day.
    field.setText(QStringLiteral("1h30"));
    // "1h30" does not parse, so value() still returns the 90000 from setValue, not the wrapped
    // 3600.
    QCOMPARE(field.value(), 90000);
}

void TestEffectTimeEditWidget::filterRefusesUnitsOutOfOrder()
{
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    // Units must come in descending size, so once minutes are given an hour unit is refused.
    typeInto(field, QStringLiteral("30m 1h"));
    QCOMPARE(field.text(), QStringLiteral("30m 1")); // the "h" was refused
    typeInto(field, QStringLiteral("5x"));
    QCOMPARE(field.text(), QStringLiteral("5"));
    typeInto(field, QStringLiteral("1:2:3:4:5"));
    QCOMPARE(field.text(), QStringLiteral("1:2:3:45")); // a fifth field cannot start
}

void TestEffectTimeEditWidget::unfinishedUnitTextFailsAndKeepsValue()
{
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    field.setValue(42);
    typeInto(field, QStringLiteral("1h30"));
    QCOMPARE(field.text(), QStringLiteral("1h30"));
    // The expectation must be registered before value() runs the parse that logs. The message
    // shows both the simplified text and the original text; "1h 30" is simplified to "1h30".
    QTest::ignoreMessage(QtDebugMsg, "Failed to parse simplified time string:1h30 originally:1h30");
    QCOMPARE(field.value(), 42);
    bool ok = true;
    QTest::ignoreMessage(QtDebugMsg, "Failed to parse simplified time string:1h30 originally:1h 30");
    // On failure parseDuration returns 0 and sets *ok to false.
    QCOMPARE(EffectTimeEditWidget::parseDuration(QStringLiteral("1h 30"), &ok), 0);
    QVERIFY(!ok);
    // A unit without a number fails without a log line.
    QCOMPARE(EffectTimeEditWidget::parseDuration(QStringLiteral("5ms"), &ok), 0);
    QVERIFY(!ok);
}

void TestEffectTimeEditWidget::fourthColonFieldKeepsValue()
{
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    field.setValue(77);
    // The filter lets four colon fields be typed, but they do not parse, so the value set earlier
    // stays.
    typeInto(field, QStringLiteral("1:2:3:4"));
    QCOMPARE(field.text(), QStringLiteral("1:2:3:4"));
    QCOMPARE(field.value(), 77);
    bool ok = true;
    EffectTimeEditWidget::parseDuration(QStringLiteral("1:2:3:4"), &ok);
    QVERIFY(!ok);
    // An empty fourth place is no field: three fields still read.
    QCOMPARE(EffectTimeEditWidget::parseDuration(QStringLiteral("1:2:3"), &ok), 3723);
    QVERIFY(ok);
}

void TestEffectTimeEditWidget::commaReadsAsDecimalMark()
{
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    field.setValue(5);
    // A comma is read like a point and the fractions are truncated, so this text is 1 minute 30
    // seconds, which is 90.
    typeInto(field, QStringLiteral("1,9:30,5"));
    QCOMPARE(field.text(), QStringLiteral("1,9:30,5"));
    QCOMPARE(field.value(), 90);
}

void TestEffectTimeEditWidget::editingFinishedOnlyForCompleteText()
{
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    // Key events need an exposed window to reach the field reliably.
    QVERIFY(QTest::qWaitForWindowExposed(&field));
    QSignalSpy finished(&field, &QLineEdit::editingFinished);
    typeInto(field, QStringLiteral("5 mi"));
    // QLineEdit emits editingFinished on Return only when the validator judges the text
    // Acceptable, and an unfinished unit word like "mi" is not.
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(finished.count(), 0);
    typeInto(field, QStringLiteral("5 min"));
    QTest::keyClick(&field, Qt::Key_Return);
    QCOMPARE(finished.count(), 1);
    // 5 minutes is 300 seconds.
    QCOMPARE(field.value(), 300);
}

// Texts that almost match: each splits into pieces in one way only, so the
// filter and the parser refuse them in linear time (a search through every
// split would not finish).
void TestEffectTimeEditWidget::longPastedTextsAreCheap_data()
{
    // At 5000 characters, a split search that tried every way of dividing the text would not
    // finish, which is what makes these rows a timing check.
    const QString digits(5000, QLatin1Char('9'));
    const QString spaces(5000, QLatin1Char(' '));
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("parses");
    QTest::newRow("digits then a unit and a bare number") << digits + QStringLiteral("h5") << false;
    QTest::newRow("digits then a letter") << digits + QStringLiteral("x") << false;
    QTest::newRow("digits with a fraction mark then a letter") << digits + QStringLiteral(".9.9x") << false;
    QTest::newRow("spaces then a letter") << spaces + QStringLiteral("x") << false;
    QTest::newRow("spaces and digits") << spaces + digits << true;
}

void TestEffectTimeEditWidget::longPastedTextsAreCheap()
{
    QFETCH(QString, text);
    QFETCH(bool, parses);
    EffectTimeEditWidget field(nullptr, 1);
    QString copy = text;
    int position = 0;
    // The verdict is not checked. The call only has to return.
    field.validator()->validate(copy, position);
    // ok is seeded with the opposite of the expected result, so the compare shows that
    // parseDuration wrote it.
    bool ok = !parses;
    if (!parses)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Failed to parse simplified time string:")));
    const int seconds = EffectTimeEditWidget::parseDuration(text, &ok);
    QCOMPARE(ok, parses);
    // The all-digit row saturates to 86399, and failed parses return 0.
    QCOMPARE(seconds, parses ? 86399 : 0);
}

void TestEffectTimeEditWidget::aboveMaximum_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("above");
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("the maximum") << QStringLiteral("23:59:59") << false;
    // 86400 is one second past the maximum of 86399. Rows that do not parse, like the empty row,
    // do not count as above it.
    QTest::newRow("one more") << QStringLiteral("86400") << true;
    QTest::newRow("a hundred thousand") << QStringLiteral("100000") << true;
    QTest::newRow("huge hours") << QStringLiteral("9999999h") << true;
    QTest::newRow("unparsable") << QStringLiteral("1h30") << false;
}

void TestEffectTimeEditWidget::aboveMaximum()
{
    QFETCH(QString, typed);
    QFETCH(bool, above);
    EffectTimeEditWidget field(nullptr, 1);
    field.show();
    typeInto(field, typed);
    // Only the unparsable row logs a failure line.
    if (typed == QLatin1String("1h30"))
        QTest::ignoreMessage(QtDebugMsg, "Failed to parse simplified time string:1h30 originally:1h30");
    QCOMPARE(field.isAboveMaximum(), above);
}

void TestEffectTimeEditWidget::refusedEntryShot()
{
    EffectTimeEditWidget field(nullptr, 1);
    // A fixed size gives the screenshot the same dimensions on every run.
    field.setFixedSize(160, 36);
    field.show();
    field.setValue(10);
    typeInto(field, QStringLiteral("30m 1h"));
    QCOMPARE(field.text(), QStringLiteral("30m 1"));
    QVERIFY(!saveShot(&field, QStringLiteral("duration-refused-h-after-m")).isEmpty());
}

// QTEST_MAIN supplies main and the application object. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestEffectTimeEditWidget)
#include "tst_effecttimeeditwidget.moc"
