// The keypad effects page against the fake keypad (tests/peers/keypadpeer.py)
// on port 80 of a peer namespace: what each user action on the page sends to
// the keypad, read from the peer's request log, with the keypad's reports of
// the scene it shows. Real ports and real waits (the keypad's 100 ms merging
// and send queue run on Qt timers).
#include "colortreeandfilterwidget.h"
#include "colorwasheffect.h"
#include "colorwasheffectwidget.h"
#include "comm.h"
#include "controlpanelwidget.h"
#include "customwasheffect.h"
#include "editortestsupport.h"
#include "kalveraeffectfactory.h"
#include "kalveraeffectspage.h"
#include "kalverafixedcoloreffect.h"
#include "kalverafixedcoloreffectwidget.h"
#include "kalverarandomcoloreffect.h"
#include "keypadpeerprocess.h"
#include "keypadseams.h"
#include "labpeer.h"
#include "randomcoloreffectwidget.h"
#include "scene.h"
#include "scenemodel.h"
#include "screenshot.h"
#include "systemconfiguration.h"
#include "zvcolorlibrary.h"
#include "zvcolorlibrarytreeview.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>

namespace {

constexpr int kWaitMs = Lab::kWaitMs;
// Long enough for a merged update (100 ms) and a few queue ticks to go out.
constexpr int kQuietMs = 600;
constexpr int kDragMs = 1000;
constexpr int kDragStepMs = 20;

struct Logged
{
    QString method;
    QString path;
    QString body;
};

QString buttonPath(int index)
{
    return QStringLiteral("/api/v1/button%1.js").arg(index + 1);
}

// The document of a new effect of a kind, as a scene sends it.
QString defaultDocument(int kind)
{
    Scene scene;
    scene.setEffect(KalveraEffectFactory::instance()->createEffect(kind), false);
    return scene.toJsonText();
}

} // namespace

class TestKalveraEffectsPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void form();
    void openingADefaultSceneSendsNothing_data();
    void openingADefaultSceneSendsNothing();
    void keypadReportOpensItsScene_data();
    void keypadReportOpensItsScene();
    void secondReportSwitchesOffThenReloads();
    void saveSendsPendingUpdateThenSaves();
    void resetReactivatesAndReloadsTheScene();
    void choosingTheSceneKindChangesNothing();
    void anotherKindSendsItsDefault_data();
    void anotherKindSendsItsDefault();
    void withoutActiveSceneNothingIsSent();
    void sliderDragIsMerged();
    void libraryClickReachesTheShownEditor();
    void onScreenDimmingReachesTheKeypad();
    void pageBuiltAgainSendsEachChangeOnce();

private:
    QList<Logged> logged() const;
    bool waitLogged(int count) const;
    // The peer's log after the queue is empty and kQuietMs have passed.
    QList<Logged> loggedWhenQuiet() const;
    // The keypad reports the scene it shows, as Comm passes it on.
    void report(int index) { Q_EMIT Comm::instance()->activeSceneIndexChanged(index); }
    Scene *scene(int index) const { return SceneModel::instance()->sceneAt(index); }
    void chooseInPopup(int kind);
    QPushButton *saveButton() const;
    QPushButton *resetButton() const;

    std::unique_ptr<TestPreferences> m_preferences;
    QTemporaryDir m_dir;
    QProcess m_keypad;
    Lab::Peer m_sender;
    std::unique_ptr<KalveraEffectsPage> m_page;
};

QList<Logged> TestKalveraEffectsPage::logged() const
{
    QList<Logged> entries;
    QFile file(m_dir.filePath("keypad.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (!o.isEmpty())
            entries.append({o.value("method").toString(), o.value("path").toString(), o.value("body").toString()});
    }
    return entries;
}

bool TestKalveraEffectsPage::waitLogged(int count) const
{
    return QTest::qWaitFor([this, count] { return logged().size() >= count; }, kWaitMs);
}

QList<Logged> TestKalveraEffectsPage::loggedWhenQuiet() const
{
    if (!QTest::qWaitFor([] { return Comm::instance()->queuedRequests().isEmpty(); }, kWaitMs))
        qWarning("the keypad's send queue did not drain");
    QTest::qWait(kQuietMs);
    return logged();
}

QPushButton *TestKalveraEffectsPage::saveButton() const
{
    return m_page->controlPanel()->findChild<QPushButton *>(QStringLiteral("m_pushButtonSave"));
}

QPushButton *TestKalveraEffectsPage::resetButton() const
{
    return m_page->controlPanel()->findChild<QPushButton *>(QStringLiteral("m_pushButtonReset"));
}

// Opens the combo's list and clicks the kind's row, as a user picks one.
void TestKalveraEffectsPage::chooseInPopup(int kind)
{
    QComboBox *combo = m_page->effectComboBox();
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    QVERIFY(QTest::qWaitFor([view] { return view->isVisible(); }, kWaitMs));
    const QModelIndex row = combo->model()->index(kind, 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(row).center());
    QVERIFY(QTest::qWaitFor([view] { return !view->isVisible(); }, kWaitMs));
}

void TestKalveraEffectsPage::initTestCase()
{
    const QString reason = Lab::missingLabReason();
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    m_preferences = startEditorTest();
    QVERIFY(m_preferences);
    QVERIFY(m_dir.isValid());
    // Button 3 holds a colour wash of 9 s on the keypad.
    const QString config = m_dir.filePath("keypad.json");
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"button3":{"effect_name":"color-wash","duration":9,"direction":1,"saturation":200,)"
               R"("intensity":100,"button_enabled":true}})");
    file.close();
    const QString address = Lab::env("PEER1_ADDR");
    QVERIFY(startKeypadPeer(m_keypad, m_dir.filePath("keypad.jsonl"), {"--config", config}));
    QVERIFY2(m_sender.start(Lab::env("PEER1_NS"), {16999}), qPrintable(m_sender.errorText()));
    SystemConfiguration::instance()->handleDiscovering();
    KeypadSeams::setBindFailureHandler([](const QString &text) { QFAIL(qPrintable(text)); });
    Comm::instance()->setKeypadAddress(address);
    m_page = std::make_unique<KalveraEffectsPage>();
    m_page->resize(1100, 900);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
}

// Every scene starts with a new fixed colour effect, except scene 3 (index 2)
// with a colour wash like the keypad's, and no scene is active.
void TestKalveraEffectsPage::init()
{
    loggedWhenQuiet();
    QFile::remove(m_dir.filePath("keypad.jsonl"));
    for (int index = 0; index < 6; ++index) {
        const int kind = index == 2 ? KalveraEffect::ColorWash : KalveraEffect::FixedColor;
        scene(index)->setPath(buttonPath(index));
        scene(index)->setEffect(KalveraEffectFactory::instance()->createEffect(kind), false);
    }
    SceneModel::instance()->activeSceneIndex = -1;
    SceneModel::instance()->activeSceneOff = false;
    m_page->selectEditor(KalveraEffect::FixedColor);
    m_page->controlPanel()->setSaveButtonEnabled(false);
    m_page->controlPanel()->setResetButtonEnabled(false);
}

void TestKalveraEffectsPage::cleanupTestCase()
{
    m_page.reset();
    m_keypad.kill();
    m_keypad.waitForFinished(kWaitMs);
}

void TestKalveraEffectsPage::form()
{
    QComboBox *combo = m_page->effectComboBox();
    QStringList kinds;
    for (int i = 0; i < combo->count(); ++i)
        kinds << combo->itemText(i);
    QCOMPARE(kinds, QStringList({"Fixed Color", "Variable Color", "Color Wash", "Rainbow Wash", "Custom Wash",
                                 "Random Color"}));
    QStackedWidget *stack = m_page->editorStack();
    QStringList classes;
    for (int i = 0; i < stack->count(); ++i)
        classes << QString::fromLatin1(stack->widget(i)->metaObject()->className());
    QCOMPARE(classes, QStringList({"KalveraFixedColorEffectWidget", "VariableColorEffectWidget", "ColorWashEffectWidget",
                                   "RainbowWashEffectWidget", "CustomWashEffectWidget", "RandomColorEffectWidget"}));
    for (int kind = 0; kind < 6; ++kind)
        QCOMPARE(m_page->editor(kind)->effectType(), kind);
    QCOMPARE(m_page->findChild<QLabel *>(QStringLiteral("m_labelEffectSettings"))->text(),
             QStringLiteral("Effect Settings"));
    // A kind outside 0 … 5 changes nothing.
    m_page->selectEditor(6);
    m_page->selectEditor(-1);
    QCOMPARE(stack->currentIndex(), 0);
    QCOMPARE(m_page->effectComboBox()->currentIndex(), 0);
    QVERIFY(m_page->colorTreeAndFilter()->isVisible());
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
}

void TestKalveraEffectsPage::openingADefaultSceneSendsNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("colourPanel");
    QTest::newRow("fixed colour #ff0000") << 0 << true;
    QTest::newRow("variable colour #ff0000") << 1 << true;
    QTest::newRow("colour wash") << 2 << false;
    QTest::newRow("rainbow wash") << 3 << false;
    QTest::newRow("custom wash #ff0000 #00ff00") << 4 << true;
    QTest::newRow("random colour") << 5 << false;
}

// A scene whose effect is stored as the keypad's defaults (colours as
// "#ff0000") opens in its editor without a single request to the keypad and
// with Save and Reset disabled.
void TestKalveraEffectsPage::openingADefaultSceneSendsNothing()
{
    QFETCH(int, kind);
    QFETCH(bool, colourPanel);
    scene(1)->setEffect(KalveraEffectFactory::instance()->createEffect(kind), false);
    KalveraEffect *effect = scene(1)->effect();
    const QString stored = scene(1)->toJsonText();
    m_page->controlPanel()->setSaveButtonEnabled(true);
    m_page->controlPanel()->setResetButtonEnabled(true);
    QSignalSpy changes(effect, &KalveraEffect::effectParamsChanged);
    report(1);
    QCOMPARE(SceneModel::instance()->activeSceneIndex, 1);
    QCOMPARE(m_page->editorStack()->currentIndex(), kind);
    QCOMPARE(m_page->effectComboBox()->currentIndex(), kind);
    QCOMPARE(m_page->colorTreeAndFilter()->isVisible(), colourPanel);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(scene(1)->toJsonText(), stored);
    if (auto *fixed = qobject_cast<KalveraFixedColorEffect *>(effect))
        QCOMPARE(fixed->color(), QStringLiteral("#ff0000"));
    if (auto *custom = qobject_cast<CustomWashEffect *>(effect))
        QCOMPARE(custom->colorList(), QStringList({"#ff0000", "#00ff00"}));
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
    QCOMPARE(loggedWhenQuiet().size(), 0);
    saveShot(m_page.get(), QStringLiteral("opened-kind-%1").arg(kind));
}

void TestKalveraEffectsPage::keypadReportOpensItsScene_data()
{
    QTest::addColumn<int>("held");
    QTest::newRow("held as the keypad's kind") << int(KalveraEffect::ColorWash);
    QTest::newRow("held as another kind") << int(KalveraEffect::FixedColor);
    QTest::newRow("not held yet") << -1;
}

// The keypad's query for button 3 makes Comm fetch the button; its reply
// names scene 3, which opens in the colour wash editor with the keypad's
// values, and nothing but the GET goes out: an answer that gives the scene a
// new effect is the keypad's own and is not sent back to it.
void TestKalveraEffectsPage::keypadReportOpensItsScene()
{
    QFETCH(int, held);
    scene(2)->setEffect(KalveraEffectFactory::instance()->createEffect(held), false);
    const QByteArray query = QByteArray::fromHex("04 01 dc 4a 01 00 01 03") + QByteArray(5, '\0') + char(3);
    QVERIFY(m_sender.send(Lab::env("PROG_ADDR"), 6041, query) != 0);
    QVERIFY(QTest::qWaitFor([] { return SceneModel::instance()->activeSceneIndex == 2; }, kWaitMs));
    QCOMPARE(m_page->editorStack()->currentIndex(), int(KalveraEffect::ColorWash));
    auto *editor = static_cast<ColorWashEffectWidget *>(m_page->currentEditor());
    QCOMPARE(editor->effect(), scene(2)->effect());
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:09"));
    QVERIFY(editor->reverseButton()->isChecked());
    QCOMPARE(editor->saturationSpinBox()->value(), 200);
    QCOMPARE(editor->intensitySlider()->value(), 100);
    QVERIFY(m_page->controlPanel()->findChild<QPushButton *>(QStringLiteral("pushButton_3"))->isChecked());
    QVERIFY(!saveButton()->isEnabled());
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).method, QStringLiteral("GET"));
    QCOMPARE(entries.at(0).path, buttonPath(2));
    saveShot(m_page.get(), QStringLiteral("keypad-scene-3"));
}

// The shown scene reported again is its button pressed once more: the
// scene is off and the editor keeps what it shows; the next report reloads.
void TestKalveraEffectsPage::secondReportSwitchesOffThenReloads()
{
    SceneModel *model = SceneModel::instance();
    report(1);
    KalveraEffectWidget *fixedEditor = m_page->currentEditor();
    QCOMPARE(m_page->editorStack()->currentIndex(), 0);
    scene(1)->setEffect(new KalveraRandomColorEffect, false);
    report(1);
    QCOMPARE(model->activeSceneIndex, 1);
    QVERIFY(model->activeSceneOff);
    QCOMPARE(m_page->currentEditor(), fixedEditor);
    QCOMPARE(m_page->effectComboBox()->currentIndex(), 0);
    report(1);
    QVERIFY(!model->activeSceneOff);
    QCOMPARE(m_page->editorStack()->currentIndex(), int(KalveraEffect::RandomColor));
    auto *random = static_cast<RandomColorEffectWidget *>(m_page->currentEditor());
    QCOMPARE(random->effect(), scene(1)->effect());
    QCOMPARE(m_page->effectComboBox()->currentIndex(), int(KalveraEffect::RandomColor));
    QCOMPARE(loggedWhenQuiet().size(), 0);
}

// Save sends the update still waiting at once, then asks the keypad to store
// the scene, and disables Save and Reset.
void TestKalveraEffectsPage::saveSendsPendingUpdateThenSaves()
{
    scene(1)->setEffect(new ColorWashEffect, false);
    report(1);
    auto *editor = static_cast<ColorWashEffectWidget *>(m_page->currentEditor());
    editor->intensitySlider()->setFocus();
    QTest::keyClick(editor->intensitySlider(), Qt::Key_Left);
    QCOMPARE(static_cast<ColorWashEffect *>(scene(1)->effect())->intensity(), 254);
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(resetButton()->isEnabled());
    const QString update = scene(1)->toJsonText();
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).method, QStringLiteral("POST"));
    QCOMPARE(entries.at(0).path, buttonPath(1));
    QCOMPARE(entries.at(0).body, update);
    QVERIFY(entries.at(0).body.contains(QStringLiteral("\"intensity\":254")));
    QCOMPARE(entries.at(1).method, QStringLiteral("POST"));
    QCOMPARE(entries.at(1).path, buttonPath(1));
    QCOMPARE(entries.at(1).body, QStringLiteral(R"({"save_settings":true})"));
}

// Reset on scene 3 (index 2): the pending update first, {"active_button": 3},
// the scene marked off, the button fetched again, and the scene reloaded into
// the editor when the keypad's answer names it. (The fake keypad keeps posted
// values live, so the answer holds the posted duration; the reload shows in
// the editor taking the scene's effect object as it is then.)
void TestKalveraEffectsPage::resetReactivatesAndReloadsTheScene()
{
    report(2);
    auto *editor = static_cast<ColorWashEffectWidget *>(m_page->currentEditor());
    QCOMPARE(editor->effect(), scene(2)->effect());
    retype(editor->durationField(), QStringLiteral("30"));
    QCOMPARE(static_cast<ColorWashEffect *>(scene(2)->effect())->speed(), 30);
    QVERIFY(resetButton()->isEnabled());
    QTest::mouseClick(resetButton(), Qt::LeftButton);
    QVERIFY(SceneModel::instance()->activeSceneOff);
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
    auto *fresh = new ColorWashEffect;
    scene(2)->setEffect(fresh, false);
    QVERIFY(QTest::qWaitFor([] { return !SceneModel::instance()->activeSceneOff; }, kWaitMs));
    QCOMPARE(SceneModel::instance()->activeSceneIndex, 2);
    QCOMPARE(editor->effect(), fresh);
    QCOMPARE(fresh->speed(), 30);
    QCOMPARE(editor->durationField()->text(), QStringLiteral("0:30"));
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, buttonPath(2));
    QVERIFY(entries.at(0).body.contains(QStringLiteral("\"duration\":30")));
    QCOMPARE(entries.at(1).method, QStringLiteral("POST"));
    QCOMPARE(entries.at(1).path, buttonPath(2));
    QCOMPARE(entries.at(1).body, QStringLiteral(R"({"active_button":3})"));
    QCOMPARE(entries.at(2).method, QStringLiteral("GET"));
    QCOMPARE(entries.at(2).path, QStringLiteral("/api/v1/button3.js"));
    QVERIFY(!saveButton()->isEnabled());
}

void TestKalveraEffectsPage::choosingTheSceneKindChangesNothing()
{
    report(1);
    KalveraEffect *effect = scene(1)->effect();
    m_page->controlPanel()->setSaveButtonEnabled(true);
    chooseInPopup(KalveraEffect::FixedColor);
    m_page->handleEffectsIndexChanged(KalveraEffect::FixedColor);
    QCOMPARE(scene(1)->effect(), effect);
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
    QCOMPARE(loggedWhenQuiet().size(), 0);
}

void TestKalveraEffectsPage::anotherKindSendsItsDefault_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("colourPanel");
    QTest::newRow("variable colour") << 1 << true;
    QTest::newRow("colour wash") << 2 << false;
    QTest::newRow("rainbow wash") << 3 << false;
    QTest::newRow("custom wash") << 4 << true;
    QTest::newRow("random colour") << 5 << false;
}

// Another kind replaces the scene's effect by the kind's new default, which
// goes to the keypad once; the editor shows it and Save and Reset are on.
void TestKalveraEffectsPage::anotherKindSendsItsDefault()
{
    QFETCH(int, kind);
    QFETCH(bool, colourPanel);
    report(1);
    chooseInPopup(kind);
    QVERIFY(scene(1)->effect());
    QCOMPARE(scene(1)->effect()->effectType(), kind);
    QCOMPARE(m_page->editorStack()->currentIndex(), kind);
    QCOMPARE(m_page->colorTreeAndFilter()->isVisible(), colourPanel);
    QVERIFY(saveButton()->isEnabled());
    QVERIFY(resetButton()->isEnabled());
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).method, QStringLiteral("POST"));
    QCOMPARE(entries.at(0).path, buttonPath(1));
    QCOMPARE(entries.at(0).body, defaultDocument(kind));
    QCOMPARE(scene(1)->toJsonText(), defaultDocument(kind));
    saveShot(m_page.get(), QStringLiteral("chosen-kind-%1").arg(kind));
}

void TestKalveraEffectsPage::withoutActiveSceneNothingIsSent()
{
    QCOMPARE(SceneModel::instance()->activeSceneIndex, -1);
    m_page->controlPanel()->setSaveButtonEnabled(true);
    m_page->controlPanel()->setResetButtonEnabled(true);
    QTest::mouseClick(saveButton(), Qt::LeftButton);
    QVERIFY(!saveButton()->isEnabled());
    QVERIFY(!resetButton()->isEnabled());
    m_page->controlPanel()->setResetButtonEnabled(true);
    QTest::mouseClick(resetButton(), Qt::LeftButton);
    QVERIFY(!resetButton()->isEnabled());
    QVERIFY(!SceneModel::instance()->activeSceneOff);
    // Choosing a kind shows its editor and changes no scene.
    chooseInPopup(KalveraEffect::RainbowWash);
    QCOMPARE(m_page->editorStack()->currentIndex(), int(KalveraEffect::RainbowWash));
    for (int index = 0; index < 6; ++index)
        QVERIFY(scene(index)->effect()->effectType() != KalveraEffect::RainbowWash);
    m_page->reloadActiveScene();
    QCOMPARE(m_page->editorStack()->currentIndex(), int(KalveraEffect::RainbowWash));
    QCOMPARE(loggedWhenQuiet().size(), 0);
}

// A saturation slider dragged for a second sends the scene live, merged
// into at most about one request per 100 ms, the last with the final value.
void TestKalveraEffectsPage::sliderDragIsMerged()
{
    scene(1)->setEffect(new ColorWashEffect, false);
    report(1);
    auto *editor = static_cast<ColorWashEffectWidget *>(m_page->currentEditor());
    QSlider *slider = editor->saturationSlider();
    QVERIFY(slider->isVisible());
    const QPoint start = sliderHandleCenter(slider);
    QPoint at = start;
    QTest::mousePress(slider, Qt::LeftButton, {}, at);
    QElapsedTimer clock;
    clock.start();
    // The handle follows the clock (one pixel per step's time), so a loaded
    // machine that runs fewer steps still drags it as far.
    while (clock.elapsed() < kDragMs) {
        at.setX(start.x() - 1 - int(clock.elapsed() / kDragStepMs));
        QTest::mouseMove(slider, at);
        QTest::qWait(kDragStepMs);
    }
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
    const int final = static_cast<ColorWashEffect *>(scene(1)->effect())->saturation();
    QVERIFY2(final < 255 - 20, qPrintable(QString::number(final)));
    QCOMPARE(slider->value(), final);
    const QList<Logged> entries = loggedWhenQuiet();
    qInfo("a %d ms drag sent %d updates", kDragMs, int(entries.size()));
    QVERIFY2(entries.size() >= 3 && entries.size() <= 11, qPrintable(QString::number(entries.size())));
    for (const Logged &entry : entries)
        QCOMPARE(entry.path, buttonPath(1));
    const QJsonObject last = QJsonDocument::fromJson(entries.last().body.toUtf8()).object();
    QCOMPARE(last.value("saturation").toInt(), final);
}

// A colour clicked in the page's library panel replaces the custom wash's
// current colour, and the new list goes to the keypad.
void TestKalveraEffectsPage::libraryClickReachesTheShownEditor()
{
    scene(1)->setEffect(new CustomWashEffect, false);
    report(1);
    QVERIFY(m_page->colorTreeAndFilter()->isVisible());
    // "Amber" of the sample preset, clicked in the panel's tree.
    const QModelIndex item = clickLibraryColor(m_page->colorTreeAndFilter()->treeView(), QStringLiteral("Basics"), 1);
    QCOMPARE(item.data(Qt::DisplayRole).toString(), QStringLiteral("Amber"));
    auto *effect = static_cast<CustomWashEffect *>(scene(1)->effect());
    QCOMPARE(effect->colorList().size(), 2);
    QCOMPARE(ZVColor(effect->colorList().at(0)).name(), QStringLiteral("#ffbf00"));
    QCOMPARE(ZVColor(effect->colorList().at(1)).name(), QStringLiteral("#00ff00"));
    QVERIFY(saveButton()->isEnabled());
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.at(0).body, scene(1)->toJsonText());
    saveShot(m_page.get(), QStringLiteral("custom-wash-amber"));
}

// The on-screen keypad's dimming goes to the keypad's status document.
void TestKalveraEffectsPage::onScreenDimmingReachesTheKeypad()
{
    auto *slider = m_page->controlPanel()->findChild<QSlider *>(QStringLiteral("dimmingSlider"));
    QVERIFY(slider);
    QVERIFY(dragSliderTo(slider, slider->value() - 20));
    const int value = slider->value();
    const QList<Logged> entries = loggedWhenQuiet();
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.last().method, QStringLiteral("POST"));
    QCOMPARE(entries.last().path, QStringLiteral("/api/v1/status.js"));
    QCOMPARE(entries.last().body, QStringLiteral(R"({"light_intensity":%1})").arg(value));
}

// Another page built and gone again leaves no second path to the keypad: a
// new kind and then a parameter change each reach it once.
void TestKalveraEffectsPage::pageBuiltAgainSendsEachChangeOnce()
{
    {
        KalveraEffectsPage again;
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
    }
    report(1);
    QCOMPARE(SceneModel::instance()->activeSceneIndex, 1);
    QVERIFY(!SceneModel::instance()->activeSceneOff);
    chooseInPopup(KalveraEffect::ColorWash);
    auto *editor = static_cast<ColorWashEffectWidget *>(m_page->currentEditor());
    QCOMPARE(editor->effect(), scene(1)->effect());
    editor->intensitySlider()->setFocus();
    QTest::keyClick(editor->intensitySlider(), Qt::Key_Left);
    const QList<Logged> entries = loggedWhenQuiet();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).body, defaultDocument(KalveraEffect::ColorWash));
    QCOMPARE(entries.at(1).path, buttonPath(1));
    QVERIFY(entries.at(1).body.contains(QStringLiteral("\"intensity\":254")));
}

QTEST_MAIN(TestKalveraEffectsPage)
#include "tst_kalveraeffectspage.moc"
