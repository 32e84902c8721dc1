/*
 * Carries keypad JSON into SystemConfiguration and the SceneModel scenes, and back out to a
 * configuration file. parseMessage picks a parser by the document's path; each parser applies the
 * members it knows and returns whether any expected member was present. loadFile checks the file
 * with KeypadFileCheck before applyFile parses each part and queues it to the keypad through Comm,
 * and saveFile builds the same shape from the current settings. m_fromFile decides whether
 * parseButton also sends the button, and parseStatus leaves the active button in
 * m_pendingActiveButton.
 */
#include "keypaddocumentreader.h"

#include "comm.h"
#include "kalveraeffect.h"
#include "kalveraeffectfactory.h"
#include "keypadaddress.h"
#include "keypadconstants.h"
#include "keypadfilecheck.h"
#include "keypadlog.h"
#include "keypadseams.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"
#include "wholefilewriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonParseError>

using namespace KeypadConstants;

namespace {

const QString kEffectName = QStringLiteral("effect_name");

bool has(const QJsonObject &object, const char *key) { return object.contains(QLatin1String(key)); }
// A missing or non-numeric member reads as 0 and a missing flag as false, QJsonValue's defaults.
int number(const QJsonObject &object, const char *key) { return object.value(QLatin1String(key)).toInt(); }
bool flag(const QJsonObject &object, const char *key) { return object.value(QLatin1String(key)).toBool(); }

// Uses the same translation context as the file check's own tr, so both sets of messages are
// translated together.
QString tr(const char *text) { return QCoreApplication::translate("KeypadDocumentReader", text); }

QString compact(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// For example, button 3 gives "/api/v1/button3.js".
QString buttonPath(int number) { return QStringLiteral("%1%2.js").arg(QLatin1String(kButtonPathPrefix)).arg(number); }

// Queues one part of a configuration file: its POST, reply parsed, and a
// save_settings follow-up.
void sendPart(const QString &path, const QJsonObject &object)
{
    Comm::instance()->enqueueRequest(path, compact(object), false, true, 0);
}

void fileWarning(const QString &title, const QString &fileName, const QString &reason)
{
    KeypadSeams::warn(title, tr("Cannot open file %1:\n%2.").arg(fileName, reason));
}

} // namespace

KeypadDocumentReader::KeypadDocumentReader(bool fromFile) : m_fromFile(fromFile) {}

// Tries each type from FixedColor to RandomColor in turn and returns the first whose JSON name
// matches exactly.
int KeypadDocumentReader::effectType(const QString &name)
{
    for (int type = KalveraEffect::FixedColor; type <= KalveraEffect::RandomColor; ++type) {
        if (KalveraEffect::effectJsonName(type) == name)
            return type;
    }
    return -1;
}

bool KeypadDocumentReader::parseMessage(const QJsonDocument &document, const QString &path)
{
    const QJsonObject object = document.object();
    // An empty object, or a document that is an array, applies nothing and reports failure.
    if (object.isEmpty())
        return false;
    if (path == QLatin1String(kIfconfigPath))
        return parseIfconfig(object);
    if (path == QLatin1String(kStatusPath))
        return parseStatus(object);
    if (path == QLatin1String(kAmbientPath))
        return parseAmbient(object);
    if (path == QLatin1String(kSupportPath))
        return parseSupport(object);
    if (path.startsWith(QLatin1String(kButtonPathPrefix))) {
        const QString last = QFileInfo(path).fileName();
        // The file name of "/api/v1/button3.js" is "button3.js", whose character 6 is '3'; only
        // that single digit is read, and a name without a digit there gives 0, which parseButton
        // refuses.
        const int n = last.size() > 6 && last.at(6).isDigit() ? last.at(6).digitValue() : 0;
        return parseButton(object, n);
    }
    qCDebug(lcKeypad) << "parseMessage was passed an invalid path";
    return false;
}

bool KeypadDocumentReader::parseIfconfig(const QJsonObject &o)
{
    SystemConfiguration *s = SystemConfiguration::instance();
    bool any = false;
    // Sets any as soon as one listed member is present, so the result is true even when only
    // gateway or netmask is there; those two are counted but not applied.
    const auto present = [&o, &any](const char *key) {
        const bool found = has(o, key);
        any = any || found;
        return found;
    };
    // The number is taken as 32 bits, so a negative ip from the keypad gives the same address as
    // its unsigned form.
    if (present("ip"))
        s->setIpAddress(KeypadAddress::fromNumber(o.value("ip").toInteger()), true);
    present("gateway");
    present("netmask");
    if (present("id_string"))
        s->setName(o.value("id_string").toString(), true);
    if (present("firmware_version"))
        s->setVersion(QString::number(number(o, "firmware_version")), true);
    if (present("universe"))
        s->setUniverse(number(o, "universe"), true);
    if (present("vyrex_version"))
        s->setVyrexMode(number(o, "vyrex_version"), true);
    if (present("num_ports"))
        s->setNumberOfPorts(number(o, "num_ports"), true);
    if (present("num_lights"))
        s->setLightsPerPort(number(o, "num_lights"), true);
    if (present("ui_mode"))
        s->setButtonMode(number(o, "ui_mode"), true);
    if (present("lock_out"))
        s->setLockOutCheckBoxState(flag(o, "lock_out"), true);
    if (present("tonalock_profile"))
        s->setFixtureClass(number(o, "tonalock_profile"), true);
    if (present("dmx_unicast"))
        s->setDMXUnicast(flag(o, "dmx_unicast"), true);
    // 0 is a keypad without a unicast target: the settings hold no address,
    // as they do for a device read of it (the file keeps 0 either way).
    if (present("dmx_unicast_ip"))
        s->setDMXUnicastIpAddress(KeypadAddress::unicastFromNumber(o.value("dmx_unicast_ip").toInteger()), true);
    return any;
}

bool KeypadDocumentReader::parseStatus(const QJsonObject &o)
{
    SystemConfiguration *s = SystemConfiguration::instance();
    if (has(o, "active_button")) {
        // Kept for the caller as well as applied, so pendingActiveButton stays -1 until a status
        // document names a button.
        m_pendingActiveButton = number(o, "active_button");
        s->setActiveSceneIndex(m_pendingActiveButton);
    }
    if (has(o, "light_intensity"))
        s->setBrightness(number(o, "light_intensity"), false, true);
    // Counts as a status document when any of these six members is there, including four that are
    // not applied here.
    for (const char *key : {"active_button", "light_intensity", "on-time", "up-time", "ambient_light", "temperature"}) {
        if (has(o, key))
            return true;
    }
    return false;
}

bool KeypadDocumentReader::parseAmbient(const QJsonObject &o)
{
    SystemConfiguration *s = SystemConfiguration::instance();
    if (has(o, "nightlight_enabled"))
        s->setNightLightEnabled(flag(o, "nightlight_enabled"), true);
    if (has(o, "ambient_nightlight"))
        s->setNightLightBrightness(number(o, "ambient_nightlight"), true);
    if (has(o, "ambient_low"))
        s->setNightLightOnThreshold(number(o, "ambient_low"), true);
    if (has(o, "ambient_high"))
        s->setNightLightOffThreshold(number(o, "ambient_high"), true);
    return has(o, "nightlight_enabled") || has(o, "ambient_nightlight") || has(o, "ambient_low")
        || has(o, "ambient_high");
}

bool KeypadDocumentReader::parseSupport(const QJsonObject &o)
{
    SystemConfiguration *s = SystemConfiguration::instance();
    if (has(o, "buzzer_enabled"))
        s->setBuzzerState(flag(o, "buzzer_enabled"), true);
    if (has(o, "prox_enabled"))
        s->setProximitySensorState(flag(o, "prox_enabled"), true);
    if (has(o, "startup_button"))
        s->setStartupButton(number(o, "startup_button"), true);
    return has(o, "buzzer_enabled") || has(o, "prox_enabled") || has(o, "startup_button");
}

bool KeypadDocumentReader::parseButton(const QJsonObject &o, int buttonNumber)
{
    // Buttons are numbered 1 to 6, while their scenes are rows 0 to 5.
    if (buttonNumber < 1 || buttonNumber > kSceneButtons) {
        qCDebug(lcKeypad).nospace() << "parseButton was passed an invalid button number: " << buttonNumber;
        return false;
    }
    if (has(o, "button_enabled"))
        SystemConfiguration::instance()->setButtonEnabledState(buttonNumber, flag(o, "button_enabled"), true);
    // Without an effect name, only the enabled state is applied, and that still counts as success.
    if (!o.contains(kEffectName))
        return true;
    const QString name = o.value(kEffectName).toString();
    const int type = effectType(name);
    if (type < 0) {
        qCDebug(lcKeypad).nospace().noquote() << "Invalid Effect Name: " << name;
        return false;
    }
    Scene *scene = SceneModel::instance()->sceneAt(buttonNumber - 1);
    // An effect of the same type is updated in place; otherwise a new one from the factory
    // replaces it, and because the type came from effectType it is one the factory makes.
    if (scene->effect() && scene->effect()->effectType() == type) {
        scene->effect()->fromJson(o);
    } else {
        KalveraEffect *effect = KalveraEffectFactory::instance()->createEffect(type);
        effect->fromJson(o);
        scene->setEffect(effect, true);
    }
    // The scene's path becomes its button document; for example, button 2 gets
    // "/api/v1/button2.js", which sendButtonTwice posts to.
    scene->setPath(buttonPath(buttonNumber));
    if (m_fromFile)
        sendButtonTwice(buttonNumber);
    return true;
}

// The scene as its effect writes it: a GET first (reply ignored), then the
// POST, with a wait after each.
void KeypadDocumentReader::sendButtonTwice(int buttonNumber)
{
    const Scene *scene = SceneModel::instance()->sceneAt(buttonNumber - 1);
    // The text is taken before the GET, so the POST carries the effect as this parse left it.
    const QString text = scene->toJsonText();
    Comm *comm = Comm::instance();
    comm->getScene(buttonNumber - 1, true);
    KeypadSeams::wait(kButtonPostWaitMs);
    comm->enqueueRequest(scene->path(), text, false, true, 0);
    KeypadSeams::wait(kButtonPostWaitMs);
}

bool KeypadDocumentReader::loadFile(const QString &fileName)
{
    // An empty name fails quietly, without a warning.
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fileWarning(tr("Load Error"), fileName, file.errorString());
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    qCDebug(lcKeypad).noquote() << document.toJson(QJsonDocument::Compact);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // Nothing is applied or sent from a file that is no configuration.
        fileWarning(tr("Load Error"), fileName,
                    error.error != QJsonParseError::NoError ? error.errorString() : tr("not a JSON object"));
        return false;
    }
    // Nor from one holding, say, text where a number belongs: read leniently,
    // it would apply and send 0 in its place.
    const QString problem = KeypadFileCheck::problem(document.object());
    if (!problem.isEmpty()) {
        fileWarning(tr("Load Error"), fileName, problem);
        return false;
    }
    return applyFile(document.object());
}

bool KeypadDocumentReader::applyFile(const QJsonObject &file)
{
    // Each part is parsed and then queued even when its parse fails, and result collects every
    // failure.
    bool result = true;
    if (file.contains("config")) {
        const QJsonObject config = file.value("config").toObject();
        // Config is handled first, so assigning result here rather than combining it loses
        // nothing.
        result = parseIfconfig(config);
        sendPart(kIfconfigPath, config);
    }
    if (file.contains("buttons")) {
        const QJsonObject buttons = file.value("buttons").toObject();
        for (int n = 1; n <= kSceneButtons; ++n) {
            // A button missing from the file reads as an empty object: parseButton accepts it, and
            // an empty document is still queued for that button.
            const QJsonObject button = buttons.value(QString::number(n)).toObject();
            // The parse sits on the left so that it still runs after an earlier failure; with
            // result first, && would skip it.
            result = parseButton(button, n) && result;
            // When m_fromFile is set, parseButton has already sent the effect's own text, so the
            // keypad gets that first and the file's object after it.
            sendPart(buttonPath(n), button);
        }
    }
    // The three remaining parts share one shape: the file key, the keypad path the part is posted
    // to, and the member parser that applies it.
    const struct
    {
        const char *key;
        const char *path;
        bool (KeypadDocumentReader::*parse)(const QJsonObject &);
    } parts[] = {{"status", kStatusPath, &KeypadDocumentReader::parseStatus},
                 {"ambient", kAmbientPath, &KeypadDocumentReader::parseAmbient},
                 {"support", kSupportPath, &KeypadDocumentReader::parseSupport}};
    for (const auto &part : parts) {
        if (!file.contains(QLatin1String(part.key)))
            continue;
        const QJsonObject object = file.value(QLatin1String(part.key)).toObject();
        result = (this->*part.parse)(object) && result;
        sendPart(QLatin1String(part.path), object);
    }
    return result;
}

QJsonObject KeypadDocumentReader::fileObject()
{
    const SystemConfiguration *s = SystemConfiguration::instance();
    const SceneModel *model = SceneModel::instance();
    QJsonObject buttons;
    for (int row = 0; row < kSceneButtons; ++row) {
        const Scene *scene = model->sceneAt(row);
        // A missing scene is written as an empty button object, so all six keys 1..6 are always
        // present.
        buttons.insert(QString::number(row + 1), scene ? scene->toJson() : QJsonObject());
    }
    // Holds the same five parts that applyFile reads, so a saved file can be loaded back;
    // active_button turns the model's row into a button number, so row 2 is written as 3.
    return QJsonObject{
        {"ambient",
         QJsonObject{{"ambient_high", s->nightlightOffThreshold()},
                     {"ambient_low", s->nightlightOnThreshold()},
                     {"ambient_nightlight", s->nightlightBrightness()},
                     {"nightlight_enabled", s->nightlightEnabled()}}},
        {"buttons", buttons},
        {"config", s->ifconfigJson(false)},
        {"status", QJsonObject{{"active_button", model->activeSceneIndex + 1}, {"light_intensity", s->brightness()}}},
        {"support",
         QJsonObject{{"buzzer_enabled", s->buzzerState()},
                     {"prox_enabled", s->proximitySensorState()},
                     {"startup_button", s->startupButton()}}},
    };
}

// A file that cannot be opened is told as such; one opened and then not
// written whole (a full disk, say) is told with the writer's reason, and
// the file saved before stays as it was.
bool KeypadDocumentReader::saveFile(const QString &fileName)
{
    // An empty name fails without a warning.
    if (fileName.isEmpty())
        return false;
    WholeFileWriter file(fileName);
    if (!file.open()) {
        fileWarning(tr("Save Error"), fileName, file.errorString());
        return false;
    }
    // Written as indented JSON, unlike the compact text sent to the keypad.
    file.write(QJsonDocument(fileObject()).toJson(QJsonDocument::Indented));
    if (file.commit())
        return true;
    KeypadSeams::warn(tr("Save Error"), tr("Cannot write file %1:\n%2.").arg(fileName, file.errorString()));
    return false;
}
