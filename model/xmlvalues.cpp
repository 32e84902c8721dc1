/*
 * Parses and writes the text values of map file elements and builds the elements that hold them.
 * Each parser trims the text and returns the caller's fallback when Qt's conversion fails, so
 * empty or whitespace-only text gives the fallback. Every written value passes through xmlText
 * inside append, and propertiesElement appends one child per property the mapper names with a
 * writable token.
 */
#include "xmlvalues.h"

#include "devicedictionary.h"
#include "propertymapper.h"

#include <QRegularExpression>

namespace XmlValues {

namespace {

const QString kDmxOffsetToken = QStringLiteral("DMX_OFFSET");
const QString kPropertiesTag = QStringLiteral("properties");
constexpr int kHexBase = 16;
constexpr int kRealDecimals = 6;

// Characters XML 1.0 allows, of one UTF-16 unit (surrogates are checked in
// pairs by the caller).
bool isXmlChar(char16_t unit)
{
    // Every unit from 0xD800 to 0xDFFF fails here, so a surrogate passes only when xmlText finds
    // it in a pair.
    return unit == u'\t' || unit == u'\n' || unit == u'\r' || (unit >= 0x20 && unit < 0xD800)
        || (unit >= 0xE000 && unit <= 0xFFFD);
}

} // namespace

quint64 hex(const QString &value, quint64 unreadable)
{
    bool ok = false;
    const quint64 parsed = value.trimmed().toULongLong(&ok, kHexBase);
    return ok ? parsed : unreadable;
}

qint64 signedHex(const QString &value, qint64 unreadable)
{
    bool ok = false;
    const qint64 parsed = value.trimmed().toLongLong(&ok, kHexBase);
    return ok ? parsed : unreadable;
}

quint64 decimal(const QString &value, quint64 unreadable)
{
    bool ok = false;
    const quint64 parsed = value.trimmed().toULongLong(&ok);
    return ok ? parsed : unreadable;
}

qint64 signedDecimal(const QString &value, qint64 unreadable)
{
    bool ok = false;
    const qint64 parsed = value.trimmed().toLongLong(&ok);
    return ok ? parsed : unreadable;
}

double real(const QString &value, double unreadable)
{
    bool ok = false;
    const double parsed = value.trimmed().toDouble(&ok);
    return ok ? parsed : unreadable;
}

void appendUid(QList<quint64> &uids, const QString &value)
{
    bool ok = false;
    const quint64 uid = value.trimmed().toULongLong(&ok, kHexBase);
    if (ok)
        uids.append(uid);
}

QString hexText(quint64 value)
{
    return QString::number(value, kHexBase).toUpper();
}

QString signedHexText(qint64 value)
{
    return QString::number(value, kHexBase).toUpper();
}

QString realText(double value)
{
    // toUpper changes only letters: 0.5 gives 0.500000, while infinity and NaN come out in
    // capitals.
    return QString::asprintf("%.*f", kRealDecimals, value).toUpper();
}

QString xmlText(const QString &value)
{
    QString result;
    bool replaced = false;
    const qsizetype size = value.size();
    // Until the first disallowed unit nothing is copied and the input itself is returned; from
    // that unit on, the clean prefix is copied and each later unit appended or replaced, so a,
    // control character 1, b gives a, U+FFFD, b.
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = value.at(i);
        qsizetype length = 1;
        bool allowed = isXmlChar(c.unicode());
        // A high surrogate without a low one after it, or a low one alone, stays disallowed and
        // becomes a single U+FFFD.
        if (c.isHighSurrogate() && i + 1 < size && value.at(i + 1).isLowSurrogate()) {
            allowed = true; // a pair: a character above U+FFFF
            length = 2;
        }
        if (!allowed && !replaced) {
            replaced = true;
            result = value.left(i);
            result.reserve(size);
        }
        if (replaced)
            result += allowed ? value.mid(i, length) : QString(QChar::ReplacementCharacter);
        i += length - 1;
    }
    return replaced ? result : value;
}

void append(QDomDocument &document, QDomElement &parent, const QString &tag, const QString &value)
{
    QDomElement element = document.createElement(tag);
    element.appendChild(document.createTextNode(xmlText(value)));
    parent.appendChild(element);
}

bool isElementName(const QString &name)
{
    // ASCII only, not starting with a digit, dot or hyphen; colons and non-ASCII names are
    // refused. Compiled once, on the first call.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.-]*$"));
    return pattern.match(name).hasMatch();
}

QDomElement propertiesElement(QDomDocument &document, const QHash<QString, QString> &properties,
                              const QStringList &candidates, const PropertyMapper *mapper)
{
    QDomElement element = document.createElement(kPropertiesTag);
    // Children follow QHash iteration order, which Qt leaves unspecified.
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QString token = mapper->getTokenName(it.key(), candidates);
        // The unsupported marker matches in any letter case and DMX_OFFSET only as written, each
        // anywhere within the token.
        if (token.contains(PropertyMapper::kUnsupportedProperty, Qt::CaseInsensitive)
            || token.contains(kDmxOffsetToken) || !isElementName(token))
            continue;
        append(document, element, token, mapper->toDeviceValue(it.key(), it.value()));
    }
    return element;
}

QStringList candidateTokens(const DeviceDictionary *dictionary, quint64 serial)
{
    // Joined in this order, duplicates kept.
    return dictionary->getTokenNames(serial) + dictionary->getAllVariantTokenNames(serial)
        + dictionary->getStaticValueNames(serial);
}

} // namespace XmlValues
