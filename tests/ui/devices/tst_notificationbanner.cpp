/*
 * Checks NotificationBanner against its form and behaviour: the default message and error icon,
 * the fixed sizes and margins of its frame and row layout, how a long message wraps inside a page,
 * and that setText changes only the plain-text message. The program look is applied once for the
 * whole run and never cleared, so every measurement and screenshot is taken under it. The icon and
 * message are reached by object-name lookups, so renaming those children in the form breaks these
 * tests. None of the tested mouse clicks emit clicked; the signal comes from onStatusClicked,
 * which a page may connect to.
 */
#include "notificationbanner.h"

#include "programlook.h"
#include "screenshot.h"
#include "textfit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

// The banner a page shows when something keeps it from its work: its look,
// its message and the one way it reports a click.

namespace {

// Both helpers find a child by its object name in the form, returning null when none matches.
QLabel *messageLabel(NotificationBanner &banner)
{
    return banner.findChild<QLabel *>(QStringLiteral("labelMessage"));
}

QLabel *iconLabel(NotificationBanner &banner)
{
    return banner.findChild<QLabel *>(QStringLiteral("labelIcon"));
}

} // namespace

class TestNotificationBanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test skips every test function when initTestCase fails, so a look that cannot be applied
    // stops the whole run here.
    void initTestCase() { QVERIFY(applyProgramLook()); }

    void newBannerReadsTheDefaultText()
    {
        NotificationBanner banner;
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QCOMPARE(messageLabel(banner)->text(),
                 QStringLiteral("Properties have not yet been read for this <device/fixture>"));
        // text() is compared to kDefaultText while the label is compared to the literal, so the
        // constant and the shown text must agree.
        QCOMPARE(banner.text(), NotificationBanner::kDefaultText);
        QVERIFY(messageLabel(banner)->isVisible());
        QVERIFY(!saveShot(&banner, QStringLiteral("banner-default")).isEmpty());
    }

    void iconIsTheErrorImageUnscaled()
    {
        NotificationBanner banner;
        const QLabel *icon = iconLabel(banner);
        QVERIFY(icon);
        // The expected image comes from the Qt resource path; the isNull check makes sure the
        // resource loaded, else two null images would compare equal and the test would pass
        // vacuously.
        const QImage expected = QPixmap(QStringLiteral(":/Resources/task-error.svg")).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(icon->pixmap().toImage(), expected);
        // Unscaled, the pixmap keeps its native size, centred within an 18 pixel margin in a label
        // at least 60 pixels tall.
        QVERIFY(!icon->hasScaledContents());
        QCOMPARE(icon->alignment(), Qt::AlignCenter);
        QCOMPARE(icon->margin(), 18);
        QCOMPARE(icon->minimumHeight(), 60);
    }

    void formHasItsSizesAndMargins()
    {
        NotificationBanner banner;
        QCOMPARE(banner.size(), QSize(1000, 62));
        const QFrame *frame = banner.findChild<QFrame *>(QStringLiteral("frameNotification"));
        QVERIFY(frame);
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        const auto *row = qobject_cast<QHBoxLayout *>(frame->layout());
        QVERIFY(row);
        QCOMPARE(row->spacing(), 8);
        // Only the left margin is set: 11 pixels before the icon, none above, below or to the
        // right.
        QCOMPARE(row->contentsMargins(), QMargins(11, 0, 0, 0));
        // Icon, message, then the spacer that keeps them at the left.
        QCOMPARE(row->count(), 3);
        QCOMPARE(row->itemAt(0)->widget(), iconLabel(banner));
        QCOMPARE(row->itemAt(1)->widget(), messageLabel(banner));
        QVERIFY(row->itemAt(2)->spacerItem());
        const QLabel *message = messageLabel(banner);
        QCOMPARE(message->margin(), 10);
        QCOMPARE(message->indent(), 0);
        QCOMPARE(message->minimumSize(), QSize(30, 60));
    }

    // A page narrower than the message: the text wraps and is read whole.
    void longMessageWrapsWithinThePage_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::newRow("page at the window's default size") << 700;
        QTest::newRow("narrow page") << 420;
    }
    // The banner sits above a stretch in a vertical layout, so its width follows the page's while
    // its height comes from its own size hint as the text wraps.
    void longMessageWrapsWithinThePage()
    {
        QFETCH(int, pageWidth);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *banner = new NotificationBanner(&page);
        layout->addWidget(banner);
        layout->addStretch(1);
        banner->setText(QStringLiteral("Scan for properties on this device is incomplete. Please wait until current "
                                       "scan is complete or try to read from device again"));
        page.resize(pageWidth, 300);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // Layout requests are posted events; flushing them here makes the geometry final before
        // the screenshot and the fit checks measure it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QVERIFY(!saveShot(&page, QStringLiteral("banner-long-%1").arg(pageWidth)).isEmpty());
        // findings returns TextFit's problems for the page as strings; they are joined into the
        // failure message so each one is reported.
        const QStringList findings = TextFit::findings(&page);
        QVERIFY2(findings.isEmpty(), qPrintable(findings.join(QLatin1Char('\n'))));
        QVERIFY(TextFit::labelShowsWholeText(messageLabel(*banner)));
    }

    // The banner never shows or hides itself: the page does.
    void setTextKeepsTheVisibility_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        const QString invalid = QStringLiteral("ERROR: Invalid property value entered.  %1 cannot be set to %2.")
                                    .arg(QStringLiteral("DMX Start Address"), QStringLiteral("600"));
        QTest::newRow("message, shown") << invalid << true;
        QTest::newRow("message, hidden") << invalid << false;
        QTest::newRow("empty, shown") << QString() << true;
        QTest::newRow("empty, hidden") << QString() << false;
        // Tags must reach the label unchanged and, with plain-text format, are shown as typed
        // rather than rendered.
        QTest::newRow("markup stays text") << QStringLiteral("<b>Name</b> cannot be set to <i>x</i>.") << true;
    }
    void setTextKeepsTheVisibility()
    {
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QWidget page;
        NotificationBanner banner(&page);
        // Visibility is set before the page is shown; an explicitly hidden child stays hidden when
        // its parent appears, so setText runs on an already visible or hidden banner.
        banner.setVisible(shown);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        banner.setText(text);
        QCOMPARE(banner.isVisible(), shown);
        QCOMPARE(messageLabel(banner)->text(), text);
        QCOMPARE(messageLabel(banner)->textFormat(), Qt::PlainText);
        // The icon stays beside an empty message.
        QCOMPARE(iconLabel(banner)->isVisible(), shown);
        // Only a shown error message is screenshotted and fit-checked, since a hidden label has no
        // laid-out geometry to measure.
        if (shown && text.startsWith(QStringLiteral("ERROR"))) {
            QVERIFY(!saveShot(&banner, QStringLiteral("banner-invalid-value")).isEmpty());
            // Laid out, the whole message shows beside the icon.
            QVERIFY(TextFit::labelShowsWholeText(messageLabel(banner)));
        }
    }

    // The two-argument setText accepts a detail string but shows it nowhere: text() holds only the
    // message, no child label contains the detail and the tooltip stays empty.
    void detailIsAcceptedAndNotShown()
    {
        NotificationBanner banner;
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        const QString detail = QStringLiteral("Write to 00120004 timed out");
        banner.setText(QStringLiteral("ERROR: Cannot connect to the network."), detail);
        QCOMPARE(banner.text(), QStringLiteral("ERROR: Cannot connect to the network."));
        for (const QLabel *label : banner.findChildren<QLabel *>())
            QVERIFY(!label->text().contains(detail));
        QVERIFY(banner.toolTip().isEmpty());
    }

    void mouseClickEmitsNothing_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("message") << QStringLiteral("labelMessage");
        QTest::newRow("icon") << QStringLiteral("labelIcon");
        QTest::newRow("frame") << QStringLiteral("frameNotification");
        QTest::newRow("banner") << QString();
    }
    // Single and double clicks on each part, or on the banner itself when the target is empty,
    // must neither emit clicked nor change the text.
    void mouseClickEmitsNothing()
    {
        QFETCH(QString, target);
        NotificationBanner banner;
        banner.show();
        QVERIFY(QTest::qWaitForWindowExposed(&banner));
        QWidget *widget = target.isEmpty() ? &banner : banner.findChild<QWidget *>(target);
        QVERIFY(widget);
        QSignalSpy clicked(&banner, &NotificationBanner::clicked);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QTest::mouseDClick(widget, Qt::LeftButton, {}, widget->rect().center());
        QCOMPARE(clicked.count(), 0);
        QCOMPARE(banner.text(), NotificationBanner::kDefaultText);
    }

    // takeFirst empties the spy after the first call, so a count of one after the second call
    // means each call emits exactly once, with no arguments.
    void onStatusClickedEmitsOnce()
    {
        NotificationBanner banner;
        QSignalSpy clicked(&banner, &NotificationBanner::clicked);
        banner.onStatusClicked();
        QCOMPARE(clicked.count(), 1);
        QVERIFY(clicked.takeFirst().isEmpty());
        banner.onStatusClicked();
        QCOMPARE(clicked.count(), 1);
    }

    // A page connects the banner's clicks to its own status slot.
    void connectedPageHearsTheClick()
    {
        NotificationBanner banner;
        QString pageMessage;
        // The banner is the context object and the connection is direct, so the lambda runs inside
        // onStatusClicked and the new text is in place when that call returns.
        connect(&banner, &NotificationBanner::clicked, &banner, [&] {
            pageMessage = QStringLiteral("Scan for properties on this device is incomplete.");
            banner.setText(pageMessage);
        });
        banner.onStatusClicked();
        QCOMPARE(banner.text(), pageMessage);
    }
};

QTEST_MAIN(TestNotificationBanner)
#include "tst_notificationbanner.moc"
