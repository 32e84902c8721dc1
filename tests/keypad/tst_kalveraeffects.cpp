// The keypad effects' JSON forms and limits, the effect factory, scenes and
// the scene model.
#include "colorwasheffect.h"
#include "customwasheffect.h"
#include "kalveraeffectfactory.h"
#include "kalverafixedcoloreffect.h"
#include "kalverarandomcoloreffect.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"
#include "zvcolor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Parses a JSON literal into an object for the single-document tests; text that does not parse, or
// whose top level is not an object, yields an empty object.
QJsonObject object(const char *json) { return QJsonDocument::fromJson(json).object(); }

} // namespace

// Each slot is one Qt Test function, run in declaration order; the `_data` slots feed their rows
// to the slot of the same name. The scene tests share the SceneModel singleton, so each touches
// only its own scenes or puts back what it changes.
class TestKalveraEffects : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // SystemConfiguration is a process-wide singleton, so its fixture class is reset before every
    // test function to keep one test's setting from leaking into the next.
    void init() { SystemConfiguration::instance()->setFixtureClass(0); }

    // The keypad hue scale runs 0 to 1536 for a full circle, so degrees × 1536 / 360 gives the
    // written hue: green at 120° gives 512, cyan at 180° gives 768. Intensity is the HSV value, so
    // #008080 writes 128. A string that is not a colour writes all zeros.
    void fixedColorWrites_data()
    {
        QTest::addColumn<QString>("color");
        QTest::addColumn<int>("hue");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("intensity");
        QTest::newRow("red") << "#ff0000" << 0 << 255 << 255;
        QTest::newRow("green") << "#00ff00" << 512 << 255 << 255;
        QTest::newRow("blue") << "#0000ff" << 1024 << 255 << 255;
        QTest::newRow("half cyan") << "#008080" << 768 << 255 << 128;
        QTest::newRow("grey") << "#808080" << 0 << 0 << 128;
        QTest::newRow("not a colour") << "nonsense" << 0 << 0 << 0;
    }
    void fixedColorWrites()
    {
        QFETCH(QString, color);
        QFETCH(int, hue);
        QFETCH(int, saturation);
        QFETCH(int, intensity);
        KalveraFixedColorEffect effect;
        effect.setColor(color);
        const QJsonObject json = effect.toJson();
        // Exactly six members are expected: effect_name, hue, saturation, intensity, x and y. A
        // colour given as RGB writes zero chromaticity.
        QCOMPARE(json.value("effect_name").toString(), QStringLiteral("fixed-color"));
        QCOMPARE(json.value("hue").toInt(), hue);
        QCOMPARE(json.value("saturation").toInt(), saturation);
        QCOMPARE(json.value("intensity").toInt(), intensity);
        QCOMPARE(json.value("x").toInt(), 0);
        QCOMPARE(json.value("y").toInt(), 0);
        QCOMPARE(json.size(), 6);
    }

    void fixedColorReads_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("value");
        // Reading runs the scale the other way: 512 / 1536 × 360 = 120°, and 1024 gives 240°.
        QTest::newRow("green") << QByteArray(R"({"hue":512,"saturation":255,"intensity":255,"x":0,"y":0})") << 120
                               << 255 << 255;
        QTest::newRow("blue") << QByteArray(R"({"hue":1024,"saturation":200,"intensity":100,"x":0,"y":0})") << 240
                              << 200 << 100;
        // The top of the keypad's hue scale is the colour circle's start.
        QTest::newRow("hue 1536") << QByteArray(R"({"hue":1536,"saturation":255,"intensity":255,"x":0,"y":0})")
                                  << 0 << 255 << 255;
        // Out-of-range members are clamped, not rejected: hue -40 becomes 0°, and saturation and
        // intensity above 255 become 255.
        QTest::newRow("clamped") << QByteArray(R"({"hue":-40,"saturation":999,"intensity":9999,"x":0,"y":0})") << 0
                                 << 255 << 255;
        QTest::newRow("dark") << QByteArray(R"({"hue":512,"saturation":255,"intensity":-1,"x":0,"y":0})") << 0 << 0
                              << 0;
        // Chromaticity is used only when x and y are both non-zero; with y at 0, the hue,
        // saturation and intensity members decide the colour.
        QTest::newRow("only x set") << QByteArray(R"({"hue":512,"saturation":255,"intensity":255,"x":3000,"y":0})")
                                    << 120 << 255 << 255;
    }
    void fixedColorReads()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, degrees);
        QFETCH(int, saturation);
        QFETCH(int, value);
        KalveraFixedColorEffect effect;
        QSignalSpy params(&effect, &KalveraEffect::effectParamsChanged);
        effect.fromJson(QJsonDocument::fromJson(document).object());
        const ZVColor color(effect.color());
        QVERIFY2(color.isValid(), qPrintable(effect.color()));
        // Hue is compared only for lit colours, since the dark row reads a value of 0, where the
        // hue carries no meaning.
        if (value > 0)
            QCOMPARE(color.hue(), degrees);
        QCOMPARE(color.saturation(), saturation);
        QCOMPARE(color.value(), value);
        // Loading from JSON must not emit effectParamsChanged; only the setters announce parameter
        // changes.
        QCOMPARE(params.count(), 0);
    }

    // The green set first is overwritten, so a 0 hue proves that hue 1536 was read as red and
    // written back at the bottom of the scale rather than as 1536.
    void fixedColorHue1536WritesRed()
    {
        KalveraFixedColorEffect effect;
        effect.setColor("#00ff00");
        effect.fromJson(object(R"({"hue":1536,"saturation":255,"intensity":255,"x":0,"y":0})"));
        QCOMPARE(effect.toJson().value("hue").toInt(), 0);
        QCOMPARE(effect.toJson().value("intensity").toInt(), 255);
    }

    void fixedColorNeedsEveryMember_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("no y") << QByteArray(R"({"hue":512,"saturation":255,"intensity":255,"x":0})");
        QTest::newRow("no hue") << QByteArray(R"({"saturation":255,"intensity":255,"x":0,"y":0})");
        QTest::newRow("no intensity") << QByteArray(R"({"hue":512,"saturation":255,"x":0,"y":0})");
        QTest::newRow("empty") << QByteArray("{}");
    }
    // A document missing any one of hue, saturation, intensity, x or y is ignored as a whole. The
    // colour set beforehand survives unchanged, which is what the final compare checks.
    void fixedColorNeedsEveryMember()
    {
        QFETCH(QByteArray, document);
        VariableColorEffect effect;
        effect.setColor("#0000ff");
        effect.fromJson(QJsonDocument::fromJson(document).object());
        QCOMPARE(effect.color(), QStringLiteral("#0000ff"));
    }

    // x and y are stored in ten-thousandths: 3127 reads as CIE x 0.3127 and gives a Yxy colour.
    // Writing it back may differ by one unit from rounding, and the intensity must stay lit.
    void chromaticityRoundTrip()
    {
        KalveraFixedColorEffect effect;
        effect.fromJson(object(R"({"hue":512,"saturation":255,"intensity":255,"x":3127,"y":3290})"));
        const ZVColor color(effect.color());
        QCOMPARE(color.spec(), ZVColor::Yxy);
        QVERIFY(qAbs(color.cieX() - 0.3127) < 1e-4);
        QVERIFY(qAbs(color.cieY() - 0.3290) < 1e-4);
        const QJsonObject json = effect.toJson();
        QVERIFY2(qAbs(json.value("x").toInt() - 3127) <= 1, qPrintable(QString::number(json.value("x").toInt())));
        QVERIFY2(qAbs(json.value("y").toInt() - 3290) <= 1, qPrintable(QString::number(json.value("y").toInt())));
        QVERIFY(json.value("intensity").toInt() > 0);
    }

    // Types 2, 3 and 4 come from the factory. The speed is written as "duration", clamped to
    // 1..86399: 0 writes 1, and 100000 writes 86399. Width is clamped to 1..512 (0 to 1, 513 to
    // 512) and is written only by the rainbow and custom washes.
    void washWrites_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("writtenWidth");   // -1: no "width" member
        QTest::newRow("colour wash low") << 2 << 0 << 0 << 1 << -1;
        QTest::newRow("colour wash high") << 2 << 100000 << 600 << 86399 << -1;
        QTest::newRow("rainbow low") << 3 << -5 << 0 << 1 << 1;
        QTest::newRow("rainbow high") << 3 << 86400 << 513 << 86399 << 512;
        QTest::newRow("rainbow inside") << 3 << 30 << 12 << 30 << 12;
        QTest::newRow("custom high") << 4 << 90000 << 1000 << 86399 << 512;
    }
    void washWrites()
    {
        QFETCH(int, type);
        QFETCH(int, speed);
        QFETCH(int, width);
        QFETCH(int, duration);
        QFETCH(int, writtenWidth);
        std::unique_ptr<KalveraEffect> effect(KalveraEffectFactory::instance()->createEffect(type));
        auto *wash = qobject_cast<ColorWashEffect *>(effect.get());
        QVERIFY(wash);
        wash->setSpeed(speed);
        wash->setWidth(width);
        // Any non-zero direction writes "reverse". Saturation 300 and intensity -2 are written
        // clamped to 255 and 0.
        wash->setDirection(7);
        wash->setSaturation(300);
        wash->setIntensity(-2);
        QCOMPARE(wash->speed(), speed);   // the setters keep any value
        const QJsonObject json = wash->toJson();
        QCOMPARE(json.value("duration").toInt(), duration);
        QCOMPARE(json.value("direction").toString(), QStringLiteral("reverse"));
        QCOMPARE(json.contains("width"), writtenWidth >= 0);
        if (writtenWidth >= 0)
            QCOMPARE(json.value("width").toInt(), writtenWidth);
        // The custom wash carries its colours in its own members, so it writes no saturation or
        // intensity.
        if (type == KalveraEffect::CustomWash) {
            QCOMPARE(json.contains("saturation"), false);
            QCOMPARE(json.contains("intensity"), false);
        } else {
            QCOMPARE(json.value("saturation").toInt(), 255);
            QCOMPARE(json.value("intensity").toInt(), 0);
        }
    }

    // A fresh RainbowWashEffect reads an empty document as speed 10, direction 0, saturation and
    // intensity 255, and width 1. Only the exact string "forward" gives direction 0; "Forward",
    // "reverse" or a number all give 1.
    void washReads_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<int>("speed");
        QTest::addColumn<int>("direction");
        QTest::addColumn<int>("saturation");
        QTest::addColumn<int>("intensity");
        QTest::addColumn<int>("width");
        QTest::newRow("nothing") << QByteArray("{}") << 10 << 0 << 255 << 255 << 1;
        QTest::newRow("forward") << QByteArray(R"({"direction":"forward"})") << 10 << 0 << 255 << 255 << 1;
        QTest::newRow("Forward is reverse") << QByteArray(R"({"direction":"Forward"})") << 10 << 1 << 255 << 255 << 1;
        QTest::newRow("reverse") << QByteArray(R"({"direction":"reverse"})") << 10 << 1 << 255 << 255 << 1;
        QTest::newRow("number direction") << QByteArray(R"({"direction":0})") << 10 << 1 << 255 << 255 << 1;
        // Low values clamp to the minimums: duration 0 to speed 1, and width 0 to 1. Saturation -9
        // and intensity -1 clamp to 0.
        QTest::newRow("clamped low") << QByteArray(R"({"duration":0,"saturation":-9,"intensity":-1,"width":0})") << 1
                                     << 0 << 0 << 0 << 1;
        QTest::newRow("clamped high")
            << QByteArray(R"({"duration":1e12,"saturation":256,"intensity":9999,"width":513})") << 86399 << 0 << 255
            << 255 << 512;
        // Numbers given as strings do not read as their values: "60" and "3" both end at the
        // minimum of 1.
        QTest::newRow("text numbers") << QByteArray(R"({"duration":"60","width":"3"})") << 1 << 0 << 255 << 255 << 1;
    }
    void washReads()
    {
        QFETCH(QByteArray, document);
        QFETCH(int, speed);
        QFETCH(int, direction);
        QFETCH(int, saturation);
        QFETCH(int, intensity);
        QFETCH(int, width);
        RainbowWashEffect wash;
        QSignalSpy params(&wash, &KalveraEffect::effectParamsChanged);
        wash.fromJson(QJsonDocument::fromJson(document).object());
        QCOMPARE(wash.speed(), speed);
        QCOMPARE(wash.direction(), direction);
        QCOMPARE(wash.saturation(), saturation);
        QCOMPARE(wash.intensity(), intensity);
        QCOMPARE(wash.width(), width);
        QCOMPARE(params.count(), 0);
    }

    // Only the first six of the eight colours are written, as num-custom-colors plus
    // custom-color-0 through custom-color-5. Each entry is [hue, saturation, intensity, x, y] on
    // the fixed-colour scales, so green is [512, 255, 255, 0, 0].
    void customWashWritesAtMostSix()
    {
        CustomWashEffect wash;
        wash.setColorList({"#ff0000", "#00ff00", "#0000ff", "#ff0000", "#00ff00", "#0000ff", "#ffffff", "#000000"});
        const QJsonObject json = wash.toJson();
        QCOMPARE(json.value("effect_name").toString(), QStringLiteral("custom-wash"));
        QCOMPARE(json.value("num-custom-colors").toInt(), 6);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(json.value(QStringLiteral("custom-color-%1").arg(i)).toArray().size(), 5);
        QCOMPARE(json.contains("custom-color-6"), false);
        QCOMPARE(json.value("custom-color-1").toArray(), (QJsonArray{512, 255, 255, 0, 0}));
        QCOMPARE(json.value("custom-color-2").toArray(), (QJsonArray{1024, 255, 255, 0, 0}));
    }

    // num-custom-colors bounds which members are read. A missing member is skipped, and without a
    // count the list is emptied. An array of three or five numbers is a colour; any other array or
    // value gives an entry that is not a valid colour.
    void customWashReads_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QStringList>("hsv");   // "h,s,v" of each colour read, "" for an invalid one
        QTest::newRow("count 2, only member 1")
            << QByteArray(R"({"num-custom-colors":2,"custom-color-1":[512,255,255,0,0]})") << QStringList{"120,255,255"};
        QTest::newRow("no count empties the list") << QByteArray(R"({"custom-color-0":[512,255,255,0,0]})")
                                                   << QStringList{};
        QTest::newRow("three numbers") << QByteArray(R"({"num-custom-colors":1,"custom-color-0":[1024,100,50]})")
                                       << QStringList{"240,100,50"};
        QTest::newRow("other length is invalid")
            << QByteArray(R"({"num-custom-colors":2,"custom-color-0":[1,2],"custom-color-1":"red"})")
            << QStringList{"", ""};
        // A count of 99 is clamped to 6, so custom-color-0 to -5 are read and -6 is ignored. Only
        // 0 and 5 exist here, giving two colours.
        QTest::newRow("count clamped to 6")
            << QByteArray(R"({"num-custom-colors":99,"custom-color-0":[0,255,255],"custom-color-5":[0,255,255],)"
                          R"("custom-color-6":[0,255,255]})")
            << QStringList{"0,255,255", "0,255,255"};
        QTest::newRow("negative count") << QByteArray(R"({"num-custom-colors":-3,"custom-color-0":[0,255,255]})")
                                        << QStringList{};
    }
    void customWashReads()
    {
        QFETCH(QByteArray, document);
        QFETCH(QStringList, hsv);
        CustomWashEffect wash;
        wash.fromJson(QJsonDocument::fromJson(document).object());
        QStringList read;
        for (const QString &text : wash.colorList()) {
            const ZVColor color(text);
            // Each colour read is flattened to "h,s,v" in degrees and 0..255, or an empty string
            // when invalid, so a whole list compares in one step.
            read << (color.isValid() ? QStringLiteral("%1,%2,%3").arg(color.hue()).arg(color.saturation()).arg(color.value())
                                     : QString());
        }
        QCOMPARE(read, hsv);
    }

    void customWashSignals()
    {
        CustomWashEffect wash;
        QSignalSpy list(&wash, &CustomWashEffect::colorListChanged);
        QSignalSpy params(&wash, &KalveraEffect::effectParamsChanged);
        wash.setColorList({"#ff0000", "#00ff00"});   // the initial list
        QCOMPARE(list.count(), 0);
        // A list that differs from the current one emits colorListChanged and effectParamsChanged
        // once each.
        wash.setColorList({"#ff0000", "#0000ff"});
        QCOMPARE(list.count(), 1);
        QCOMPARE(params.count(), 1);
    }

    void randomColor_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("fade");
        QTest::addColumn<int>("speed");
        QTest::newRow("enabled") << QByteArray(R"({"fade":"enabled","duration":20})") << true << 20;
        // Fade is turned on only by the exact string "enabled"; JSON true and "Enabled" leave it
        // off. Without a duration the speed stays at its default of 10.
        QTest::newRow("JSON true is not enabled") << QByteArray(R"({"fade":true})") << false << 10;
        QTest::newRow("Enabled") << QByteArray(R"({"fade":"Enabled","duration":0})") << false << 1;
        QTest::newRow("disabled") << QByteArray(R"({"fade":"disabled","duration":99999})") << false << 86399;
    }
    void randomColor()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, fade);
        QFETCH(int, speed);
        KalveraRandomColorEffect effect;
        // The fade is first set to the opposite of the expected value, so the compare proves that
        // fromJson wrote it rather than left it alone.
        effect.setFade(!fade);
        effect.fromJson(QJsonDocument::fromJson(document).object());
        QCOMPARE(effect.fade(), fade);
        QCOMPARE(effect.speed(), speed);
        const QJsonObject json = effect.toJson();
        QCOMPARE(json.value("effect_name").toString(), QStringLiteral("random-color"));
        QCOMPARE(json.value("duration").toInt(), speed);
        // Fade is read but never written: the output has four members and no "fade".
        QCOMPARE(json.contains("fade"), false);
        QCOMPARE(json.size(), 4);
    }

    void setterSignals()
    {
        ColorWashEffect wash;
        QSignalSpy speed(&wash, &ColorWashEffect::speedChanged);
        QSignalSpy params(&wash, &KalveraEffect::effectParamsChanged);
        // The default speed is 10, so this set changes nothing and emits nothing. Only the set to
        // 25 counts, and it emits the new value.
        wash.setSpeed(10);   // unchanged
        wash.setSpeed(25);
        QCOMPARE(speed.count(), 1);
        QCOMPARE(speed.at(0).at(0).toInt(), 25);
        QCOMPARE(params.count(), 1);
        KalveraRandomColorEffect random;
        QSignalSpy fade(&random, &KalveraRandomColorEffect::fadeChanged);
        QSignalSpy randomParams(&random, &KalveraEffect::effectParamsChanged);
        // Fade and intensity changes each emit effectParamsChanged, giving two.
        random.setFade(true);
        random.setIntensity(3);
        QCOMPARE(fade.count(), 1);
        QCOMPARE(randomParams.count(), 2);
    }

    // Type numbers 0 to 5 map to the listed classes. The factory passes the parent through, and
    // effectTypeName gives the display name for each number.
    void factory_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QString>("jsonName");
        QTest::addColumn<QString>("displayName");
        QTest::newRow("0") << 0 << "KalveraFixedColorEffect" << "fixed-color" << "Fixed Color";
        QTest::newRow("1") << 1 << "VariableColorEffect" << "variable-color" << "Variable Color";
        QTest::newRow("2") << 2 << "ColorWashEffect" << "color-wash" << "Color Wash";
        QTest::newRow("3") << 3 << "RainbowWashEffect" << "chasing-rainbow" << "Rainbow Wash";
        QTest::newRow("4") << 4 << "CustomWashEffect" << "custom-wash" << "Custom Wash";
        QTest::newRow("5") << 5 << "KalveraRandomColorEffect" << "random-color" << "Random Color";
    }
    void factory()
    {
        QFETCH(int, type);
        QFETCH(QString, className);
        QFETCH(QString, jsonName);
        QFETCH(QString, displayName);
        QObject parent;
        KalveraEffect *effect = KalveraEffectFactory::instance()->createEffect(type, &parent);
        QVERIFY(effect);
        QCOMPARE(effect->parent(), &parent);
        QCOMPARE(effect->effectType(), type);
        QCOMPARE(QString::fromLatin1(effect->metaObject()->className()), className);
        QCOMPARE(effect->toJson().value("effect_name").toString(), jsonName);
        QCOMPARE(KalveraEffect::effectTypeName(type), displayName);
    }

    void factoryRefusesOtherTypes()
    {
        // ignoreMessage both hides the debug line and makes the test fail unless the factory logs
        // it for type 6.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(": REACHED DEFAULT CASE IN SWITCH. there is an effect "
                                                            "somewhere that is not initialized\\..*$"));
        QVERIFY(KalveraEffectFactory::instance()->createEffect(6) == nullptr);
        // effectTypeName answers "undefined" for an unknown type and logs a debug line naming the
        // value.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(": reached default case in switch. passed value is -1$"));
        QCOMPARE(KalveraEffect::effectTypeName(-1), QStringLiteral("undefined"));
    }

    // The singleton starts with eight rows, all holding empty scenes. sceneAt returns null outside
    // 0..7, and data() wraps the Scene pointer for a row. This runs before the tests that edit
    // scenes 1, 3 and 4, and scene 0 is left alone.
    void sceneModel()
    {
        SceneModel *model = SceneModel::instance();
        QCOMPARE(model->rowCount(), 8);
        QCOMPARE(model->activeSceneIndex, 0);
        QCOMPARE(model->activeSceneOff, false);
        QVERIFY(model->sceneAt(8) == nullptr);
        QVERIFY(model->sceneAt(-1) == nullptr);
        QVERIFY(model->sceneAt(7) != nullptr);
        QCOMPARE(model->data(model->index(2)).value<Scene *>(), model->sceneAt(2));
        QVERIFY(!model->data(model->index(8)).isValid());
        QVERIFY(!model->headerData(0, Qt::Horizontal).isValid());
        QCOMPARE(model->sceneAt(0)->toJson(), QJsonObject());
        QCOMPARE(model->sceneAt(0)->toJsonText(), QStringLiteral("{}"));
    }

    // Passing true to setEffect emits the model's effectChanged with the scene, and passing false
    // suppresses it. The scene forwards its effect's parameter changes as the model's
    // effectParamsChanged.
    void sceneEffectsAndSignals()
    {
        SceneModel *model = SceneModel::instance();
        Scene *scene = model->sceneAt(1);
        QSignalSpy changed(model, &SceneModel::effectChanged);
        QSignalSpy params(model, &SceneModel::effectParamsChanged);
        auto *first = new ColorWashEffect;
        scene->setEffect(first, true);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).value<Scene *>(), scene);
        first->setSpeed(42);
        QCOMPARE(params.count(), 1);
        QCOMPARE(scene->toJson().value("duration").toInt(), 42);
        // QJsonDocument writes keys in sorted order, so "direction" comes before "duration" in the
        // text.
        QVERIFY(scene->toJsonText().startsWith("{\"direction\":\"forward\",\"duration\":42"));

        QPointer<ColorWashEffect> old(first);
        // Replacing the effect disconnects the old one and schedules it for deferred deletion. The
        // test can therefore still call it, but its change reaches no one.
        scene->setEffect(new KalveraRandomColorEffect, false);
        QCOMPARE(changed.count(), 1);
        first->setSpeed(43);   // disconnected from the scene
        QCOMPARE(params.count(), 1);
        // Processing deferred deletes destroys the replaced effect, and the QPointer turning null
        // proves the scene released it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(old.isNull());
        // Clearing the effect with true emits effectChanged again, leaving scene 1 empty as the
        // model started.
        scene->setEffect(nullptr, true);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(scene->toJson(), QJsonObject());
    }

    void sceneModelRows()
    {
        SceneModel *model = SceneModel::instance();
        Scene *scene = model->sceneAt(3);
        Scene *other = model->sceneAt(4);
        // setData accepts a Scene only under EditRole, so the DisplayRole attempt is refused.
        // Scene 3 is then put back so later use of the singleton sees the original order.
        QVERIFY(model->setData(model->index(3), QVariant::fromValue(other), Qt::EditRole));
        QCOMPARE(model->sceneAt(3), other);
        QVERIFY(!model->setData(model->index(3), QVariant::fromValue(scene), Qt::DisplayRole));
        QVERIFY(model->setData(model->index(3), QVariant::fromValue(scene), Qt::EditRole));
        // Inserted rows are appended as null scenes. Removing them restores the eight rows the
        // other tests rely on.
        QVERIFY(model->insertRows(8, 2));
        QCOMPARE(model->rowCount(), 10);
        QVERIFY(model->sceneAt(9) == nullptr);
        QVERIFY(model->removeRows(8, 2));
        QCOMPARE(model->rowCount(), 8);
        QVERIFY(!model->removeRows(7, 5));   // beyond the list: refused, nothing removed
        QCOMPARE(model->rowCount(), 8);
    }
};

// A QCoreApplication without a GUI is enough here. It is also needed so that sendPostedEvents can
// process deferred deletes.
QTEST_GUILESS_MAIN(TestKalveraEffects)
#include "tst_kalveraeffects.moc"
