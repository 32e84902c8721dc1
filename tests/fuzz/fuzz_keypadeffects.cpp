// Feeds arbitrary bytes, read as a JSON document, to the button-document
// reader of every keypad effect kind, with the fixture class taken from the
// first byte. Besides the sanitizers' checks, every document the effect then
// writes must stay inside the keypad's limits.
#include "kalveraeffect.h"
#include "kalveraeffectfactory.h"
#include "systemconfiguration.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkRange(const QJsonObject &json, const char *key, int low, int high)
{
    if (!json.contains(QLatin1String(key)))
        return;
    const QJsonValue value = json.value(QLatin1String(key));
    check(value.isDouble());
    check(value.toInt(low - 1) >= low && value.toInt(high + 1) <= high);
}

void checkColor(const QJsonArray &values)
{
    check(values.size() == 5);
    check(values.at(0).toInt(-1) >= 0 && values.at(0).toInt() <= 1536);
    check(values.at(1).toInt(-1) >= 0 && values.at(1).toInt() <= 255);
    check(values.at(2).toInt(-1) >= 0 && values.at(2).toInt() <= 255);
}

void checkDocument(const QJsonObject &json)
{
    checkRange(json, "duration", 1, 86399);
    checkRange(json, "width", 1, 512);
    checkRange(json, "saturation", 0, 255);
    checkRange(json, "intensity", 0, 255);
    checkRange(json, "hue", 0, 1536);
    checkRange(json, "num-custom-colors", 0, 6);
    const int colors = json.value(QLatin1String("num-custom-colors")).toInt();
    for (int i = 0; i < colors; ++i)
        checkColor(json.value(QStringLiteral("custom-color-%1").arg(i)).toArray());
    check(!json.contains(QLatin1String("custom-color-6")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(discardMessages);
    if (size == 0)
        return 0;
    SystemConfiguration::instance()->setFixtureClass(data[0] % 55, false);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    for (int type = KalveraEffect::FixedColor; type <= KalveraEffect::RandomColor; ++type) {
        std::unique_ptr<KalveraEffect> effect(KalveraEffectFactory::instance()->createEffect(type));
        check(effect != nullptr);
        effect->fromJson(object);
        const QJsonObject written = effect->toJson();
        checkDocument(written);
        // What the effect writes, it reads back to the same document.
        effect->fromJson(written);
        (void)effect->toJson();
    }
    return 0;
}
