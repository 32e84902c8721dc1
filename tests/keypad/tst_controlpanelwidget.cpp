// The on-screen keypad, driven like a user drives it: mouse presses on the
// scene buttons, slider drags, Reset and Save; the real state machine on its
// thread, the real Comm (it binds the keypad ports, so this runs in a network
// namespace of its own) and the keypad settings. Saves a picture of each
// button mode for review.
#include "comm.h"
#include "controlpanelharness.h"
#include "controlpanelsm.h"
#include "controlpanelwidget.h"
#include "keypadimages.h"
#include "labpeer.h"
#include "screenshot.h"
#include "systemconfiguration.h"

#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QUdpSocket>

#include <memory>

namespace {

// Drives ControlPanelWidget against the process-wide ControlPanelSM, Comm and SystemConfiguration
// instances, which live for the whole run, while each test gets a freshly shown widget. init()
// first puts the shared state back (all six scenes enabled, brightness 255, no keypad address), so
// earlier tests leave nothing behind. Mode changes go through the settings, and setMode() waits
// until the machine and the widget both report the new mode; flushMachine() waits for the
// machine's answers to reach the widget. Button colours are checked by comparing one screenshot
// pixel per key with the matching pixel of the image its state should show.
constexpr int kWaitMs = Lab::kWaitMs;
// The test socket binds to this address, and Comm is given it as the keypad address, so the
// datagram in percentage() comes from the keypad address Comm was given.
const QString kKeypad = QStringLiteral("127.0.0.1");
constexpr quint16 kQueryPort = 6041;
// Fixed leading bytes of the datagram built in percentage(), used exactly as given.
const QByteArray kLightPrefix = QByteArray::fromHex("04 01 dc 4a 01 00 03 03");

// Where the button faces are compared: below the centre, clear of the text
// and of the mode-2 symbols, on the key's flat face.
constexpr int kFaceOffsetY = 28;

// The sheet of button 2 exactly as the keypad's look fixes it.
const QString kButtonTwoSheet = QStringLiteral(
    "QPushButton#pushButton_2 { font-size: 15pt; background-color: rgba(0,0,0,0); color: white; border: none; "
    "border-image: url(:/images/button_2_off.png); }     QPushButton#pushButton_2:pressed { border-image: "
    "url(:/images/button_2_down.png); }     QPushButton#pushButton_2:disabled { border-image: "
    "url(:/images/button_2_disabled.png); }     QPushButton#pushButton_2:on:!disabled { border-image: "
    "url(:/images/button_2_on.png); }");
// In mode 2, button 5's plain, pressed and checked looks all use the dim off image, so a checked
// key there looks unchecked; only the disabled look differs.
const QString kButtonFiveModeTwoSheet = QStringLiteral(
    "QPushButton#pushButton_5 { font-size: 15pt; background-color: rgba(0,0,0,0); color: white; border: none; "
    "border-image: url(:/images/button_5_dim_off.png); }     QPushButton#pushButton_5:pressed { border-image: "
    "url(:/images/button_5_dim_off.png); }     QPushButton#pushButton_5:disabled { border-image: "
    "url(:/images/button_5_dim_disabled.png); }     QPushButton#pushButton_5:on:!disabled { border-image: "
    "url(:/images/button_5_dim_off.png); }");

// Six buttons with four looks each, plus the four mode-2 images, give 24 + 4 = 28 names, the count
// everyImageLoads() expects.
QStringList imageNames()
{
    QStringList names;
    for (int n = 1; n <= 6; ++n)
        for (const char *look : {"off", "down", "disabled", "on"})
            names << QStringLiteral("button_%1_%2").arg(n).arg(QLatin1String(look));
    names << "button_5_dim_off" << "button_5_dim_disabled" << "button_6_bright_off" << "button_6_bright_disabled";
    return names;
}

} // namespace

class TestControlPanelWidget : public QObject
{
    Q_OBJECT

private:
    // Created and shown in init(), destroyed in cleanup().
    std::unique_ptr<ControlPanelWidget> m_widget;
    // Set once in initTestCase() and shared by every test.
    SystemConfiguration *m_settings = nullptr;

    // Buttons are named from 1 while scene indices count from 0, so button(4) is scene 3.
    QPushButton *button(int number) const
    {
        return m_widget->findChild<QPushButton *>(QStringLiteral("pushButton_%1").arg(number));
    }
    QSlider *slider() const { return m_widget->findChild<QSlider *>("dimmingSlider"); }
    QString shownPercentage() const { return m_widget->findChild<QLabel *>("m_labelBrightness")->text(); }

    // Returns once everything the state machine was asked so far has been
    // handled and its signals have reached the widget.
    bool flushMachine()
    {
        return ControlPanelHarness::roundTrip(ControlPanelSM::instance(), this, kWaitMs);
    }

    // Announces button mode `mode` through the keypad settings, as a keypad
    // document does, and waits until the state machine has answered.
    bool setMode(int mode)
    {
        // A mode equal to the current one is first switched away (to 3 for mode 1, to 1
        // otherwise), so the final call is a real change the machine must answer.
        if (m_settings->buttonMode() == mode)
            m_settings->setButtonMode(mode == 1 ? 3 : 1);
        m_settings->setButtonMode(mode);
        // Checked in this order: the machine reports the mode, its queued signals have reached the
        // widget, and the widget shows the same mode.
        return QTest::qWaitFor([mode] { return ControlPanelSM::instance()->buttonMode() == mode; }, kWaitMs)
            && flushMachine() && m_widget->buttonMode() == mode;
    }

    void setSceneEnabled(int index, bool enabled)
    {
        // The settings count buttons from 1, while isSceneEnabled() counts scenes from 0.
        m_settings->setButtonEnabledState(index + 1, enabled);
        QCOMPARE(m_settings->isSceneEnabled(index), enabled);
    }

    // Colour of the widget's picture at a point of a button's face.
    static QRgb facePixel(const QImage &picture, QPushButton *key)
    {
        // The screenshot covers the whole window, so the point is mapped from the key into window
        // coordinates.
        const QPoint point = key->mapTo(key->window(), key->rect().center() + QPoint(0, kFaceOffsetY));
        return picture.pixel(point);
    }

    static QRgb imagePixel(const QString &name)
    {
        const QImage image(QStringLiteral(":/images/%1.png").arg(name));
        // Same offset from the image's centre; images and keys are both 140 by 102, and for an
        // image this is pixel (70, 79).
        return image.pixel(image.width() / 2, image.height() / 2 + kFaceOffsetY);
    }

    static bool sameColour(QRgb a, QRgb b)
    {
        // Each colour channel may differ by up to 3, and alpha is ignored: 0x808080 matches
        // 0x838080 but not 0x848080.
        return qAbs(qRed(a) - qRed(b)) <= 3 && qAbs(qGreen(a) - qGreen(b)) <= 3 && qAbs(qBlue(a) - qBlue(b)) <= 3;
    }

    // Checks every button's face against the image of its state.
    void checkFaces(const QImage &picture)
    {
        for (int n = 1; n <= 6; ++n) {
            QPushButton *key = button(n);
            // In mode 2, buttons 5 and 6 show the dim and bright images and never the on look,
            // following the mode-two sheet.
            const bool modeTwoKey = m_widget->buttonMode() == 2 && n >= 5;
            const QString base = modeTwoKey ? (n == 5 ? "button_5_dim_" : "button_6_bright_") : QStringLiteral("button_%1_").arg(n);
            // Disabled wins over checked: a disabled, checked key expects its disabled image.
            const QString look = !key->isEnabled() ? "disabled" : (key->isChecked() && !modeTwoKey ? "on" : "off");
            const QRgb shown = facePixel(picture, key);
            const QRgb expected = imagePixel(base + look);
            // The message names the button, the colour read, the image, and that image's colour.
            QVERIFY2(sameColour(shown, expected),
                     qPrintable(QStringLiteral("button %1 shows %2, its %3 image is %4")
                                    .arg(n).arg(QColor(shown).name(), base + look, QColor(expected).name())));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Stops the whole run with the reason when the lab set-up is incomplete.
        QVERIFY2(Lab::missingLabReason().isEmpty(), qPrintable(Lab::missingLabReason()));
        m_settings = SystemConfiguration::instance();
        QVERIFY(Comm::instance());
        // The machine reports readiness on its own; every test needs it initialised before any
        // mode change.
        QVERIFY(QTest::qWaitFor([] { return ControlPanelSM::instance()->isInitialized(); }, kWaitMs));
    }

    void init()
    {
        // Tests disable scenes on the shared settings, so all six are enabled again before each
        // test.
        for (int i = 0; i < 6; ++i)
            setSceneEnabled(i, true);
        // Brightness 255 gives the 100% the form and screenshot tests expect.
        m_settings->setBrightness(255, false, false);
        // percentage() sets a keypad address; clearing it here and in cleanup() keeps it from
        // reaching other tests.
        Comm::instance()->setKeypadAddress({});
        m_widget = std::make_unique<ControlPanelWidget>();
        // Shown, so the fixed sizes and row positions checked below, and the screenshot, come from
        // a laid-out window.
        m_widget->show();
    }

    void cleanup()
    {
        m_widget.reset();
        Comm::instance()->setKeypadAddress({});
    }

    void everyImageLoads()
    {
        // The images load from resources, which must be registered first.
        registerKeypadImageResources();
        const QStringList names = imageNames();
        QCOMPARE(names.size(), 28);
        for (const QString &name : names) {
            const QPixmap pixmap(QStringLiteral(":/images/%1.png").arg(name));
            QVERIFY2(!pixmap.isNull(), qPrintable(name));
            // Every image has the keys' size, so facePixel() and imagePixel() read the same spot.
            QCOMPARE(pixmap.size(), QSize(140, 102));
        }
        // The states look different where the tests read them.
        QVERIFY(!sameColour(imagePixel("button_1_off"), imagePixel("button_1_on")));
        QVERIFY(!sameColour(imagePixel("button_1_off"), imagePixel("button_1_disabled")));
        QVERIFY(!sameColour(imagePixel("button_1_on"), imagePixel("button_1_disabled")));
        QVERIFY(!sameColour(imagePixel("button_1_off"), imagePixel("button_1_down")));
    }

    void formAndStyleSheets()
    {
        QCOMPARE(m_widget->objectName(), QStringLiteral("ControlPanelWidget"));
        // Minimum and maximum are equal, so the window is fixed at 346 by 480, the size the
        // screenshots are checked against.
        QCOMPARE(m_widget->minimumSize(), QSize(346, 480));
        QCOMPARE(m_widget->maximumSize(), QSize(346, 480));
        QCOMPARE(m_widget->findChild<QLabel *>("m_labelTitle")->text(), QStringLiteral("Keypad"));
        QCOMPARE(m_widget->findChild<QPushButton *>("m_pushButtonReset")->text(), QStringLiteral("Reset"));
        QCOMPARE(m_widget->findChild<QPushButton *>("m_pushButtonSave")->text(), QStringLiteral("Save"));
        QCOMPARE(m_widget->findChild<QPushButton *>("m_pushButtonSave")->size(), QSize(113, 36));
        // Odd buttons pad their text on the left, even buttons on the right.
        const QStringList texts{"  Show 1", "Show 2  ", "  Show 3", "Show 4  ", "  Show 5", "Show 6  "};
        for (int n = 1; n <= 6; ++n) {
            QPushButton *key = button(n);
            QVERIFY(key);
            QCOMPARE(key->text(), texts.at(n - 1));
            QCOMPARE(key->size(), QSize(140, 102));
            QVERIFY(key->isCheckable());
            QVERIFY(key->isFlat());
            QVERIFY(!key->isChecked());
            QCOMPARE(key->styleSheet(), ControlPanelWidget::buttonStyleSheet(n));
        }
        // Side by side in three rows, odd numbers on the left.
        QCOMPARE(button(1)->y(), button(2)->y());
        QVERIFY(button(1)->x() < button(2)->x());
        QVERIFY(button(1)->y() < button(3)->y() && button(3)->y() < button(5)->y());
        QCOMPARE(button(2)->styleSheet(), kButtonTwoSheet);
        QCOMPARE(ControlPanelWidget::modeTwoStyleSheet(5), kButtonFiveModeTwoSheet);
        // The slider runs from 5 to 255, the same range as the machine's ramp limits.
        QCOMPARE(slider()->minimum(), 5);
        QCOMPARE(slider()->maximum(), 255);
        QCOMPARE(slider()->size(), QSize(266, 33));
        QCOMPARE(shownPercentage(), QStringLiteral("100%"));
    }

    void sliderByMode()
    {
        QVERIFY(setMode(1));
        // The slider is enabled in modes 2 and 3 and disabled only in mode 1, including after
        // coming back to it.
        QVERIFY(!slider()->isEnabled());
        QVERIFY(setMode(3));
        QVERIFY(slider()->isEnabled());
        QVERIFY(setMode(2));
        QVERIFY(slider()->isEnabled());
        QVERIFY(setMode(1));
        QVERIFY(!slider()->isEnabled());
    }

    void modeTwoKeepsDimAndBrightEnabled()
    {
        QVERIFY(setMode(1));
        // Scene indices 4 and 5 are buttons 5 and 6.
        setSceneEnabled(4, false);
        setSceneEnabled(5, false);
        QVERIFY(!button(5)->isEnabled());
        QVERIFY(!button(6)->isEnabled());

        QVERIFY(setMode(2));
        QCOMPARE(button(5)->text(), QString());
        QCOMPARE(button(6)->text(), QString());
        // Mode 2 enables buttons 5 and 6 as ramp keys regardless of their scenes' flags, and
        // clears their texts.
        QVERIFY(button(5)->isEnabled());
        QVERIFY(button(6)->isEnabled());
        QCOMPARE(button(5)->styleSheet(), ControlPanelWidget::modeTwoStyleSheet(5));
        QCOMPARE(button(6)->styleSheet(), ControlPanelWidget::modeTwoStyleSheet(6));
        QVERIFY(button(4)->isEnabled());

        // Back to six scenes: the scene texts and the scenes' own flags.
        QVERIFY(setMode(3));
        QCOMPARE(button(5)->text(), QStringLiteral("  Show 5"));
        QCOMPARE(button(6)->text(), QStringLiteral("Show 6  "));
        // Back in mode 3, the scenes' own disabled flags apply again.
        QVERIFY(!button(5)->isEnabled());
        QVERIFY(!button(6)->isEnabled());
        QCOMPARE(button(5)->styleSheet(), ControlPanelWidget::buttonStyleSheet(5));
    }

    void dragSendsAfterFiveSteps()
    {
        QVERIFY(setMode(3));
        // The slider follows the new brightness before the drag starts.
        m_settings->setBrightness(100, false, true);
        QCOMPARE(slider()->value(), 100);
        QSignalSpy sent(m_settings, &SystemConfiguration::brightnessChangedExternal);
        QSignalSpy moved(m_settings, &SystemConfiguration::brightnessChangedInternal);
        slider()->setSliderDown(true);
        // While the slider is down, a value goes out when it is at least 5 from the last one sent.
        // Nothing had been sent, so 101 goes, 102 to 105 are held back, and 106, which is 5 above
        // 101, goes.
        for (int v = 101; v <= 106; ++v)
            slider()->setValue(v);
        QCOMPARE(spyValues(sent), (QList<int>{101, 106}));
        QCOMPARE(m_widget->lastSentBrightness(), 106);
        // The label already shows the dragged value: 106 × 100 / 255 = 41.57, truncated to 41.
        QCOMPARE(shownPercentage(), QStringLiteral("41%"));

        // The release sends 106 again: the settings refuse the unchanged value.
        slider()->setSliderDown(false);
        QCOMPARE(spyValues(sent), (QList<int>{101, 106}));
        // Releasing resets the last sent value to 0.
        QCOMPARE(m_widget->lastSentBrightness(), 0);
        // Changes made by the widget come out only on the external signal.
        QCOMPARE(moved.count(), 0);

        // The next drag starts from nothing sent: its first move goes out.
        slider()->setSliderDown(true);
        slider()->setValue(107);
        // 107 is more than 5 from 0, so it is sent at once.
        QCOMPARE(spyValues(sent), (QList<int>{101, 106, 107}));
        slider()->setSliderDown(false);
        QCOMPARE(m_settings->brightness(), 107);
    }

    void releaseAlwaysSends_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<int>>("whileDragging");
        // In mode 1 the slider is disabled, but values set from code still move it; nothing goes
        // out while dragging, only on release.
        QTest::newRow("mode 1: only the release") << 1 << QList<int>{};
        QTest::newRow("mode 2") << 2 << QList<int>{200};
        QTest::newRow("mode 3") << 3 << QList<int>{200};
    }

    void releaseAlwaysSends()
    {
        QFETCH(int, mode);
        QFETCH(QList<int>, whileDragging);
        QVERIFY(setMode(mode));
        QSignalSpy sent(m_settings, &SystemConfiguration::brightnessChangedExternal);
        QSignalSpy moved(m_settings, &SystemConfiguration::brightnessChangedInternal);
        slider()->setSliderDown(true);
        slider()->setValue(200);
        slider()->setValue(198);
        // In modes 2 and 3, 200 goes out as the first move, and 198, only 2 away, is held back.
        QCOMPARE(spyValues(sent), whileDragging);
        // 198 × 100 / 255 = 77.6, shown as 77%.
        QCOMPARE(shownPercentage(), QStringLiteral("77%"));
        slider()->setSliderDown(false);
        QCOMPARE(spyValues(sent), whileDragging + QList<int>{198});
        QCOMPARE(m_settings->brightness(), 198);
        QCOMPARE(moved.count(), 0);
        // The release sends the final value even when it was held back, then resets the last sent
        // value.
        QCOMPARE(m_widget->lastSentBrightness(), 0);
    }

    void mouseDragOnTheSlider()
    {
        QVERIFY(setMode(3));
        QSignalSpy sent(m_settings, &SystemConfiguration::brightnessChangedExternal);
        // A style option built from the slider, with the handle as subcontrol, gives the handle's
        // rectangle in the current style, so the press lands on the handle.
        QStyleOptionSlider option;
        option.initFrom(slider());
        option.orientation = Qt::Horizontal;
        option.minimum = slider()->minimum();
        option.maximum = slider()->maximum();
        option.sliderPosition = slider()->value();
        option.sliderValue = slider()->value();
        option.subControls = QStyle::SC_SliderHandle;
        const QRect handle =
            slider()->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider());
        QVERIFY(handle.isValid());
        const QPoint start = handle.center();
        QTest::mousePress(slider(), Qt::LeftButton, {}, start);
        QVERIFY(slider()->isSliderDown());
        QTest::mouseMove(slider(), start - QPoint(60, 0));
        QTest::mouseMove(slider(), start - QPoint(120, 0));
        // Ends 120 pixels left of the handle, which starts at 255 from init().
        QTest::mouseRelease(slider(), Qt::LeftButton, {}, start - QPoint(120, 0));
        const int value = slider()->value();
        // The drag must have moved at least 5 steps below 255.
        QVERIFY2(value < 255 - 4, qPrintable(QString::number(value)));
        QVERIFY(!sent.isEmpty());
        // The last value sent is the slider's final value, which the settings now hold.
        QCOMPARE(sent.last().at(0).toInt(), value);
        QCOMPARE(m_settings->brightness(), value);
        // Uses the same integer percentage the label shows.
        QCOMPARE(shownPercentage(), QStringLiteral("%1%").arg(value * 100 / 255));
    }

    void percentage_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fromKeypad");
        for (const bool fromKeypad : {false, true}) {
            const char *source = fromKeypad ? "keypad datagram" : "settings";
            QTest::addRow("128, %s", source) << 128 << "50%" << fromKeypad;
            QTest::addRow("255, %s", source) << 255 << "100%" << fromKeypad;
            // 500 / 255 truncates to 1% and 12800 / 255 to 50%.
            QTest::addRow("5, %s", source) << 5 << "1%" << fromKeypad;
        }
    }

    void percentage()
    {
        QFETCH(int, brightness);
        QFETCH(QString, text);
        QFETCH(bool, fromKeypad);
        // Starts from a different value (100 when testing 255, and 255 otherwise), so the tested
        // brightness is always a change.
        m_settings->setBrightness(brightness == 255 ? 100 : 255, false, true);
        QSignalSpy sent(m_settings, &SystemConfiguration::brightnessChangedExternal);
        if (fromKeypad) {
            // A light-state datagram from the keypad: the widget shows it.
            Comm::instance()->setKeypadAddress(kKeypad);
            QUdpSocket socket;
            QVERIFY(socket.bind(QHostAddress(kKeypad), 0));
            // Eight prefix bytes, five zeros, the brightness byte at offset 13, two zeros, and a
            // final 0x80: 17 bytes in all.
            const QByteArray datagram = kLightPrefix + QByteArray(5, '\0') + char(brightness) + QByteArray(2, '\0')
                                      + char(0x80);
            QCOMPARE(socket.writeDatagram(datagram, QHostAddress(kKeypad), kQueryPort), qint64(datagram.size()));
            // The datagram is handled asynchronously, so the label is polled until it shows the
            // value.
            QTRY_COMPARE_WITH_TIMEOUT(shownPercentage(), text, kWaitMs);
        } else {
            m_settings->setBrightness(brightness, false, true);
            QCOMPARE(shownPercentage(), text);
        }
        QCOMPARE(slider()->value(), brightness);
        QCOMPARE(sent.count(), 0);   // shown, not sent back
    }

    void buttonStateFollowsTheSettings()
    {
        QVERIFY(setMode(1));
        setSceneEnabled(2, false);
        // Disabling scene 2 disables button 3 only.
        QVERIFY(!button(3)->isEnabled());
        for (int n : {1, 2, 4, 5, 6})
            QVERIFY(button(n)->isEnabled());
        // Indices outside 0 to 5 change no button.
        m_widget->handleButtonStateChanged(false, 6);
        m_widget->handleButtonStateChanged(false, -1);
        for (int n : {1, 2, 4, 5, 6})
            QVERIFY(button(n)->isEnabled());
        setSceneEnabled(2, true);
        QVERIFY(button(3)->isEnabled());
    }

    void clickSelectsScene_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("onPress");
        QTest::newRow("mode 1, on release") << 1 << false;
        QTest::newRow("mode 2, on release") << 2 << false;
        QTest::newRow("mode 3, on press") << 3 << true;
    }

    void clickSelectsScene()
    {
        QFETCH(int, mode);
        QFETCH(bool, onPress);
        QVERIFY(setMode(mode));
        QSignalSpy pressed(m_widget.get(), &ControlPanelWidget::buttonPressed);
        QSignalSpy released(m_widget.get(), &ControlPanelWidget::buttonReleased);
        QSignalSpy selected(m_widget.get(), &ControlPanelWidget::sceneIndexSelected);

        QTest::mousePress(button(4), Qt::LeftButton);
        QVERIFY(flushMachine());
        // The widget reports presses and releases with 0-based scene indices, so button 4 is 3.
        QCOMPARE(spyValues(pressed), QList<int>{3});
        // Only mode 3 selects on press; modes 1 and 2 select on release.
        QCOMPARE(spyValues(selected), onPress ? QList<int>{3} : QList<int>{});
        QTest::mouseRelease(button(4), Qt::LeftButton);
        QVERIFY(flushMachine());
        QCOMPARE(spyValues(released), QList<int>{3});
        QCOMPARE(spyValues(selected), QList<int>{3});
        QCOMPARE(ControlPanelSM::instance()->activeScene(), 3);
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(button(n)->isChecked(), n == 4);

        // Another scene moves the check.
        QTest::mouseClick(button(1), Qt::LeftButton);
        QVERIFY(flushMachine());
        QCOMPARE(spyValues(selected), (QList<int>{3, 0}));
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(button(n)->isChecked(), n == 1);
    }

    void keypadReportsItsScene()
    {
        QVERIFY(setMode(1));
        QSignalSpy selected(m_widget.get(), &ControlPanelWidget::sceneIndexSelected);
        // A scene reported by the keypad through Comm checks button 3 (index 2) straight away,
        // without waiting on the machine.
        Q_EMIT Comm::instance()->activeSceneIndexChanged(2);
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(button(n)->isChecked(), n == 3);
        // -1 clears every check.
        Q_EMIT Comm::instance()->activeSceneIndexChanged(-1);
        for (int n = 1; n <= 6; ++n)
            QVERIFY(!button(n)->isChecked());
        // Showing the keypad's scene never emits a selection.
        QCOMPARE(selected.count(), 0);
    }

    void resetAndSave()
    {
        auto *reset = m_widget->findChild<QPushButton *>("m_pushButtonReset");
        auto *save = m_widget->findChild<QPushButton *>("m_pushButtonSave");
        QSignalSpy resetSpy(m_widget.get(), &ControlPanelWidget::signalResetScene);
        QSignalSpy saveSpy(m_widget.get(), &ControlPanelWidget::signalSaveScene);
        QTest::mouseClick(reset, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(resetSpy.count(), 1);
        QCOMPARE(saveSpy.count(), 1);
        m_widget->setResetButtonEnabled(false);
        m_widget->setSaveButtonEnabled(false);
        // Clicks on the disabled buttons emit nothing.
        QTest::mouseClick(reset, Qt::LeftButton);
        QTest::mouseClick(save, Qt::LeftButton);
        QCOMPARE(resetSpy.count(), 1);
        QCOMPARE(saveSpy.count(), 1);
        m_widget->setResetButtonEnabled(true);
        // Reset emits again once re-enabled, while Save stays disabled.
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(resetSpy.count(), 2);
    }

    void screenshots_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
        QTest::newRow("mode 3") << 3;
    }

    void screenshots()
    {
        QFETCH(int, mode);
        setSceneEnabled(3, false);   // button 4 disabled
        setSceneEnabled(5, false);   // button 6: disabled, but not in mode 2
        QVERIFY(setMode(mode));
        // Button 2 selects scene 1 in every mode, on press in mode 3 and on release otherwise; the
        // click covers both cases.
        QTest::mouseClick(button(2), Qt::LeftButton);
        QVERIFY(flushMachine());
        QVERIFY(button(2)->isChecked());
        QVERIFY(!button(4)->isEnabled());
        // Button 6 is enabled only in mode 2, where it is a ramp key.
        QCOMPARE(button(6)->isEnabled(), mode == 2);

        QCOMPARE(shownPercentage(), QStringLiteral("100%"));
        QCOMPARE(m_widget->findChild<QLabel *>("m_labelTitle")->text(), QStringLiteral("Keypad"));
        QCOMPARE(m_widget->findChild<QPushButton *>("m_pushButtonReset")->text(), QStringLiteral("Reset"));
        QCOMPARE(m_widget->findChild<QPushButton *>("m_pushButtonSave")->text(), QStringLiteral("Save"));

        // The picture is saved under a name per mode and read back from the returned path.
        const QString path = saveShot(m_widget.get(), QStringLiteral("controlpanel-mode%1").arg(mode));
        QVERIFY(!path.isEmpty());
        // Converted to 32-bit RGB, so every pixel is read in one format.
        const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
        // The picture has the window's fixed size, so the window coordinates from facePixel()
        // index it directly.
        QCOMPARE(picture.size(), QSize(346, 480));
        checkFaces(picture);
    }
};

// Needs a full application object for the widgets, unlike the machine test.
QTEST_MAIN(TestControlPanelWidget)
#include "tst_controlpanelwidget.moc"
