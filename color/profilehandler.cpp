/*
 * SAX callbacks that gather each Profile element's Channel attributes and write them into the
 * ColorProfileDatabase at the Profile's end tag. startProfile resets the per-profile lists and
 * reads the index. readChannel inserts each channel's X/Y/Z triple, optional Xn/Yn/Zn triple and
 * name at the channel's index. applyProfile checks the index and channel count, then calls
 * applyTriples for the Tonalock variant before the plain one. The lists live in the handler
 * between a Profile's start and end tags, so elements are expected in document order.
 */
#include "profilehandler.h"

#include "colorlog.h"
#include "colorprofilecatalog.h"
#include "colorprofiledatabase.h"

namespace {

double number(const QXmlAttributes &attributes, const QString &name)
{
    return attributes.value(name).toDouble(); // missing or malformed: 0
}

template<typename T>
void insertAt(QList<T> &list, int index, const T &value)
{
    // Positions are insertion positions; one outside the list appends.
    list.insert(qBound(0, index, int(list.size())), value);
}

} // namespace

bool ProfileHandler::startElement(const QString &, const QString &, const QString &qName,
                                  const QXmlAttributes &attributes)
{
    if (qName == QLatin1String("Profile"))
        startProfile(attributes);
    else if (qName == QLatin1String("Channel"))
        readChannel(attributes);
    // Every start tag returns true, so unknown elements are skipped and parsing continues.
    return true;
}

void ProfileHandler::startProfile(const QXmlAttributes &attributes)
{
    m_channelTriples.clear();
    m_plainTriples.clear();
    m_channelNames.clear();
    m_plainChannels = 0;
    // A missing or non-numeric index attribute reads as 0.
    m_profileIndex = attributes.value(QStringLiteral("index")).toInt();
}

void ProfileHandler::readChannel(const QXmlAttributes &attributes)
{
    const QString name = attributes.value(QStringLiteral("name"));
    const int index = attributes.value(QStringLiteral("index")).toInt();
    insertAt(m_channelTriples, index,
             Triple {number(attributes, QStringLiteral("X")), number(attributes, QStringLiteral("Y")),
                     number(attributes, QStringLiteral("Z"))});
    // A plain triple is kept only when all three attributes are present. Because the plain list
    // can then be shorter than the channel list, positions may not line up; this is why
    // applyProfile wants every channel to have one.
    if (attributes.index(QStringLiteral("Xn")) >= 0 && attributes.index(QStringLiteral("Yn")) >= 0
        && attributes.index(QStringLiteral("Zn")) >= 0) {
        insertAt(m_plainTriples, index,
                 Triple {number(attributes, QStringLiteral("Xn")), number(attributes, QStringLiteral("Yn")),
                         number(attributes, QStringLiteral("Zn"))});
        ++m_plainChannels;
    }
    insertAt(m_channelNames, index, name);
}

bool ProfileHandler::endElement(const QString &, const QString &, const QString &qName)
{
    if (qName != QLatin1String("Profile"))
        return true;
    return applyProfile();
}

bool ProfileHandler::applyProfile()
{
    if (m_profileIndex < kLowestIndex || m_profileIndex > kHighestIndex) {
        qCDebug(lcColor, "invalid profile definition");
        // Returning false from the handler makes the parser stop.
        return false;
    }
    if (m_channelTriples.size() < kGamutChannels) {
        qCDebug(lcColor, "profile %d has fewer than three channels; kept as built in", m_profileIndex);
        // Returns true, so parsing continues and the database entry is left untouched.
        return true;
    }
    const int layout = ColorProfileCatalog::profileLayout(m_profileIndex);
    // The Tonalock gamut is computed (through the plain variant) before the
    // plain variant takes the file's values.
    applyTriples(ColorProfileDatabase::kTonalockVariant, layout, m_channelTriples);
    // A plain set given for only some channels would shift the channels:
    // it is used only when every channel has one.
    if (!m_plainTriples.isEmpty() && m_plainChannels == m_channelTriples.size())
        applyTriples(ColorProfileDatabase::kPlainVariant, layout, m_plainTriples);
    else if (!m_plainTriples.isEmpty())
        qCDebug(lcColor, "profile %d has a plain set on only some channels; ignored", m_profileIndex);
    return true;
}

// Splits the triples into three per-axis lists. Both variants receive the same channel names, and
// the gamut is rebuilt only after all primaries are set.
void ProfileHandler::applyTriples(int variant, int layout, const QList<Triple> &triples)
{
    ColorProfile *profile = m_database->profile(m_profileIndex, layout, variant);
    QList<double> x, y, z;
    for (const Triple &t : triples) {
        x.append(t[0]);
        y.append(t[1]);
        z.append(t[2]);
    }
    profile->setPrimariesX(x);
    profile->setPrimariesY(y);
    profile->setPrimariesZ(z);
    profile->setChannelNames(m_channelNames);
    profile->rebuildGamut();
}

bool ProfileHandler::characters(const QString &)
{
    return true;
}

bool ProfileHandler::fatalError(const QXmlParseException &)
{
    // Returns true without logging anything; errorString gives an empty text.
    return true;
}

QString ProfileHandler::errorString() const
{
    return QString();
}
