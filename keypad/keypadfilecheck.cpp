/*
 * Checks a whole configuration file object before the reader applies or sends any of it, and
 * returns the first problem as translated text, or an empty text when there is none. Each present
 * part must be an object, and its present members are checked against a table giving the kind each
 * one must have. A button's effect members are picked by its effect type. Absent parts and absent
 * members are skipped, as the reader skips them.
 */
#include "keypadfilecheck.h"

#include "kalveracolor.h"
#include "kalveraeffect.h"
#include "keypadconstants.h"
#include "keypaddocumentreader.h"

#include <QCoreApplication>
#include <QJsonArray>

#include <cmath>
#include <limits>

namespace KeypadFileCheck {

namespace {

// How the reader takes a member. Integer: into a setting's 32-bit integer, so
// a fraction or a wider number would read as 0. Address: an IPv4 address as
// a 32-bit number, signed (as the keypad and this program write it) or
// unsigned. Number: limited and truncated by the effect itself, so any
// number will do.
enum class Kind { Integer, Address, Number, Text, Flag, Object, List };

// One member a part may hold, with the kind its value must have.
struct Member
{
    const char *key;
    Kind kind;
};

constexpr Member kIfconfigMembers[] = {{"ip", Kind::Address},
                                       {"id_string", Kind::Text},
                                       {"firmware_version", Kind::Integer},
                                       {"universe", Kind::Integer},
                                       {"vyrex_version", Kind::Integer},
                                       {"num_ports", Kind::Integer},
                                       {"num_lights", Kind::Integer},
                                       {"ui_mode", Kind::Integer},
                                       {"lock_out", Kind::Flag},
                                       {"tonalock_profile", Kind::Integer},
                                       {"dmx_unicast", Kind::Flag},
                                       {"dmx_unicast_ip", Kind::Address}};
constexpr Member kStatusMembers[] = {{"active_button", Kind::Integer}, {"light_intensity", Kind::Integer}};
constexpr Member kAmbientMembers[] = {{"nightlight_enabled", Kind::Flag},
                                      {"ambient_nightlight", Kind::Integer},
                                      {"ambient_low", Kind::Integer},
                                      {"ambient_high", Kind::Integer}};
constexpr Member kSupportMembers[] = {
    {"buzzer_enabled", Kind::Flag}, {"prox_enabled", Kind::Flag}, {"startup_button", Kind::Integer}};
// An effect name the reader does not know is refused by the reader itself.
constexpr Member kButtonMembers[] = {{"button_enabled", Kind::Flag}, {"effect_name", Kind::Text}};
// Read only when all five are present.
constexpr Member kColorMembers[] = {{"hue", Kind::Number},
                                    {"saturation", Kind::Number},
                                    {"intensity", Kind::Number},
                                    {"x", Kind::Number},
                                    {"y", Kind::Number}};
constexpr Member kWashMembers[] = {{"duration", Kind::Number},
                                   {"intensity", Kind::Number},
                                   {"saturation", Kind::Number},
                                   {"direction", Kind::Text},
                                   {"width", Kind::Number}};
// "fade" is on only for the text "enabled"; anything else reads as off.
constexpr Member kRandomMembers[] = {
    {"duration", Kind::Number}, {"intensity", Kind::Number}, {"saturation", Kind::Number}};

QString tr(const char *text) { return QCoreApplication::translate("KeypadDocumentReader", text); }

// Only JSON numbers pass; Number stops there, while Integer and Address must also be whole and in
// range.
QString numberProblem(const QJsonValue &value, Kind kind, const QString &path)
{
    if (!value.isDouble())
        return tr("the value of \"%1\" is not a number").arg(path);
    if (kind == Kind::Number)
        return {};
    const double number = value.toDouble();
    // For example, 2.5 fails here, while 3.0 passes, since a JSON number does not keep the two
    // forms apart.
    if (std::trunc(number) != number)
        return tr("the value of \"%1\" is not a whole number").arg(path);
    // Both kinds share the signed minimum as the low bound; Address raises only the high bound to
    // 4294967295, so -939524086 and 3355443210 both pass as an address, while 3355443210 as an
    // Integer is out of range.
    const double low = std::numeric_limits<qint32>::min();
    const double high = kind == Kind::Address ? double(std::numeric_limits<quint32>::max())
                                              : double(std::numeric_limits<qint32>::max());
    if (number < low || number > high)
        return tr("the value of \"%1\" is out of range").arg(path);
    return {};
}

QString valueProblem(const QJsonValue &value, Kind kind, const QString &path)
{
    switch (kind) {
    case Kind::Integer:
    case Kind::Address:
    case Kind::Number:
        return numberProblem(value, kind, path);
    case Kind::Text:
        return value.isString() ? QString() : tr("the value of \"%1\" is not a text").arg(path);
    case Kind::Flag:
        return value.isBool() ? QString() : tr("the value of \"%1\" is not true or false").arg(path);
    case Kind::Object:
        return value.isObject() ? QString() : tr("the value of \"%1\" is not an object").arg(path);
    case Kind::List:
        return value.isArray() ? QString() : tr("the value of \"%1\" is not a list").arg(path);
    }
    // Reached only for a value outside the enumeration, since every listed kind returns inside the
    // switch.
    return {};
}

// Gives paths such as "config.ip" or "buttons.3.hue" in the messages.
QString memberPath(const QString &path, const QString &key) { return path + QLatin1Char('.') + key; }

// Takes the table by array reference so that its size is known; absent members are skipped, and
// the first member with a problem, in table order, is reported.
template<std::size_t N>
QString membersProblem(const QJsonObject &object, const QString &path, const Member (&members)[N])
{
    for (const Member &member : members) {
        const QString key = QLatin1String(member.key);
        if (!object.contains(key))
            continue;
        const QString problem = valueProblem(object.value(key), member.kind, memberPath(path, key));
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

// Used for the colour members, which the reader takes only as a complete set, so a partial set is
// not checked at all.
template<std::size_t N>
bool hasAll(const QJsonObject &object, const Member (&members)[N])
{
    for (const Member &member : members) {
        if (!object.contains(QLatin1String(member.key)))
            return false;
    }
    return true;
}

// The custom colours the reader takes: "custom-color-<i>" for i below the
// limited count, each a list; a list of five or three holds numbers, any
// other length is read as an invalid colour.
QString customColorsProblem(const QJsonObject &button, const QString &path)
{
    const QString countKey = QStringLiteral("num-custom-colors");
    if (!button.contains(countKey))
        return {};
    // The count is checked like any effect number, so any JSON number passes.
    const QString countProblem = valueProblem(button.value(countKey), Kind::Number, memberPath(path, countKey));
    if (!countProblem.isEmpty())
        return countProblem;
    // clampedInt is given the bounds 0 and kMaxCustomColors (6), so only custom-color-0 to
    // custom-color-5 can be checked, however large the count.
    const int count = KalveraColor::clampedInt(button.value(countKey), 0, KeypadConstants::kMaxCustomColors);
    for (int i = 0; i < count; ++i) {
        const QString key = QStringLiteral("custom-color-%1").arg(i);
        // A colour within the count that is absent is skipped, like any absent member.
        if (!button.contains(key))
            continue;
        const QString colorPath = memberPath(path, key);
        QString problem = valueProblem(button.value(key), Kind::List, colorPath);
        if (!problem.isEmpty())
            return problem;
        const QJsonArray values = button.value(key).toArray();
        if (values.size() != 5 && values.size() != 3)
            continue;
        for (qsizetype v = 0; v < values.size(); ++v) {
            // Each entry's path names its index, for example "buttons.2.custom-color-0[4]".
            problem = valueProblem(values.at(v), Kind::Number, QStringLiteral("%1[%2]").arg(colorPath).arg(v));
            if (!problem.isEmpty())
                return problem;
        }
    }
    return {};
}

QString buttonProblem(const QJsonObject &button, const QString &path)
{
    // The common button members come first, so an effect_name that is not text is reported before
    // any effect member.
    const QString problem = membersProblem(button, path, kButtonMembers);
    if (!problem.isEmpty())
        return problem;
    // The effect name picks the table of effect members; the name itself was already checked as
    // text above.
    switch (KeypadDocumentReader::effectType(button.value(QLatin1String("effect_name")).toString())) {
    case KalveraEffect::FixedColor:
    case KalveraEffect::VariableColor:
        return hasAll(button, kColorMembers) ? membersProblem(button, path, kColorMembers) : QString();
    case KalveraEffect::ColorWash:
    case KalveraEffect::RainbowWash:
        return membersProblem(button, path, kWashMembers);
    case KalveraEffect::CustomWash: {
        // Custom colours are looked at only when the wash members have no problem.
        const QString wash = membersProblem(button, path, kWashMembers);
        return wash.isEmpty() ? customColorsProblem(button, path) : wash;
    }
    case KalveraEffect::RandomColor:
        return membersProblem(button, path, kRandomMembers);
    default:
        return {};
    }
}

// The part "key" of the file when present: it must be an object, and its
// members are checked by check(part, path).
template<typename Check>
QString partProblem(const QJsonObject &file, const char *key, Check check)
{
    const QString name = QLatin1String(key);
    if (!file.contains(name))
        return {};
    const QString problem = valueProblem(file.value(name), Kind::Object, name);
    // A part that is not an object stops here, before its members are looked at.
    return problem.isEmpty() ? check(file.value(name).toObject(), name) : problem;
}

QString buttonsProblem(const QJsonObject &buttons, const QString &path)
{
    // Only the keys "1" to "6" are looked at; any other key under buttons is ignored, as the
    // reader ignores it.
    for (int n = 1; n <= KeypadConstants::kSceneButtons; ++n) {
        const QString key = QString::number(n);
        if (!buttons.contains(key))
            continue;
        const QString buttonPath = memberPath(path, key);
        QString problem = valueProblem(buttons.value(key), Kind::Object, buttonPath);
        if (problem.isEmpty())
            problem = buttonProblem(buttons.value(key).toObject(), buttonPath);
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace

QString problem(const QJsonObject &file)
{
    // Wraps a member table in a checker for partProblem; the inner lambda keeps a reference to the
    // table, which lasts for the whole program because it is a namespace-scope array.
    const auto members = [](const auto &list) {
        return [&list](const QJsonObject &part, const QString &path) { return membersProblem(part, path, list); };
    };
    // All five parts are checked when the list is built, and the first problem is returned in this
    // order: config, buttons, status, ambient, support.
    for (const QString &problem :
         {partProblem(file, "config", members(kIfconfigMembers)), partProblem(file, "buttons", buttonsProblem),
          partProblem(file, "status", members(kStatusMembers)), partProblem(file, "ambient", members(kAmbientMembers)),
          partProblem(file, "support", members(kSupportMembers))}) {
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

} // namespace KeypadFileCheck
