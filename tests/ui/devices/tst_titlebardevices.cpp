// The devices title bar: its three buttons start hidden, and toggling the
// filter button is reported with the new state.
#include "programlook.h"
#include "titlebardevices.h"

#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

class TestTitleBarDevices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The three buttons are found by object name and stay hidden even after the bar is shown. The
    // bar is 36 pixels tall.
    void buttonsStartHidden()
    {
        TitleBarDevices bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        for (const char *name : {"toolButtonSearch", "toolButtonFilter", "toolButtonClose"}) {
            auto *button = bar.findChild<QToolButton *>(QLatin1String(name));
            // QVERIFY2 names the button whose object name was not found.
            QVERIFY2(button, name);
            QVERIFY(!button->isVisible());
        }
        QCOMPARE(bar.height(), 36);
    }

    void styledBlack()
    {
        QVERIFY(applyProgramLook());
        TitleBarDevices bar;
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        const QImage picture = bar.grab().toImage();
        // Masking with 0xFFFFFF drops the alpha byte, so only the colour is compared. Points five
        // pixels in from the top-left and the bottom-right corners must both be black.
        QCOMPARE(picture.pixel(QPoint(5, 5)) & 0xFFFFFF, 0x000000u);
        QCOMPARE(picture.pixel(QPoint(bar.width() - 5, bar.height() - 5)) & 0xFFFFFF, 0x000000u);
        qApp->setStyleSheet(QString());
    }

    void filterToggleIsReported()
    {
        TitleBarDevices bar;
        auto *filter = bar.findChild<QToolButton *>(QStringLiteral("toolButtonFilter"));
        QVERIFY(filter->isCheckable());
        QSignalSpy toggled(&bar, &TitleBarDevices::signalFilterToggled);
        // ignoreMessage both expects and swallows the debug line each toggle prints; if the line
        // is not printed, the test fails.
        QTest::ignoreMessage(QtDebugMsg, "Checked: true");
        filter->toggle();
        QTest::ignoreMessage(QtDebugMsg, "Checked: false");
        filter->toggle();
        // One emission per toggle, each carrying the state after that toggle.
        QCOMPARE(toggled.count(), 2);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
    }
};

QTEST_MAIN(TestTitleBarDevices)
#include "tst_titlebardevices.moc"
