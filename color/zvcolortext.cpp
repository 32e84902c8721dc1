// Text form, data-stream form and debug form of ZVColor.

#include "zvcolor.h"

#include "colorconstants.h"
#include "colorlog.h"
#include "dmxoutput.h"

#include <QDataStream>
#include <QDebug>
#include <QStringList>

using namespace ColorConstants;

namespace {

// Any character other than 0-9, a-f or A-F gives -1.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Two digits XY give the 16-bit 0xXYXY; a bad digit gives a negative value.
int hexPairValue(const char *p)
{
    const int hi = hexDigit(p[0]);
    const int lo = hexDigit(p[1]);
    if (hi < 0 || lo < 0)
        return -1;
    // For example "80" gives 128 * 257 = 32896, which is 0x8080, and "ff" gives 65535.
    const int byte = hi * 16 + lo;
    return byte * 257;
}

// Reads four digits, most significant first, into 0..65535; one bad digit makes the whole
// component -1.
int hexQuadValue(const char *p)
{
    int value = 0;
    for (int i = 0; i < 4; ++i) {
        const int d = hexDigit(p[i]);
        if (d < 0)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

} // namespace

bool parseHexColor(const QString &text, int *red, int *green, int *blue, int *alpha)
{
    // Text that is too long returns false with the outputs untouched.
    if (text.size() > kMaxHexColorLength)
        return false;
    const QByteArray latin = text.toLatin1();
    *red = *green = *blue = *alpha = -1;
    if (!latin.startsWith('#'))
        return true;
    const char *d = latin.constData() + 1;
    switch (latin.size() - 1) {
    case 6:
        *alpha = 65535;
        *red = hexPairValue(d);
        *green = hexPairValue(d + 2);
        *blue = hexPairValue(d + 4);
        break;
    // With eight digits the alpha comes first, as in #AARRGGBB; a six-digit text gets full alpha.
    case 8:
        *alpha = hexPairValue(d);
        *red = hexPairValue(d + 2);
        *green = hexPairValue(d + 4);
        *blue = hexPairValue(d + 6);
        break;
    case 12:
        *alpha = 65535;
        *red = hexQuadValue(d);
        *green = hexQuadValue(d + 4);
        *blue = hexQuadValue(d + 8);
        break;
    case 16:
        *alpha = hexQuadValue(d);
        *red = hexQuadValue(d + 4);
        *green = hexQuadValue(d + 8);
        *blue = hexQuadValue(d + 12);
        break;
    default:
        break;
    }
    return true;
}

// ---------------------------------------------------------------- text writer

QString ZVColor::toString() const
{
    switch (m_spec) {
    case Rgb:
    case Hsv: {
        const ZVColor c = rgbForm();
        // The top 16 bits of each store word are written as four hex digits after the alpha's
        // four, giving "aRgb;layout;profile;#AAAARRRRGGGGBBBB" that readHexText takes back through
        // its 16-digit case.
        return QString::asprintf("aRgb;%d;%d;#%04x%04x%04x%04x", m_layoutCode, m_profileIndex,
                                 uint(alpha16()), c.m_store[0] >> 16, c.m_store[1] >> 16, c.m_store[2] >> 16);
    }
    case Yxy:
        // The alpha is written as an unsigned decimal, and the three Yxy values are written with
        // %f, that is with six decimals, so finer precision is lost in the text.
        return QString::asprintf("aYxy;%d;%d;%u;%f;%f;%f", m_layoutCode, m_profileIndex, uint(alpha16()),
                                 yxyValue(0), yxyValue(1), yxyValue(2));
    case Nchannel: {
        QString text = QString::asprintf("aNchannel;%d;%d;%u", m_layoutCode, m_profileIndex, uint(alpha16()));
        // Each level is written as the top 16 bits of its 32-bit word, up to the colour's own
        // level count, followed by the origin and the Tonalock flag as 0 or 1.
        for (int i = 0; i < int(levelCount()) && i < kMaxLevels; ++i)
            text += QString::asprintf(";%u", level32(i) >> 16);
        text += QString::asprintf(";%u;%u", origin(), m_tonalock ? 1u : 0u);
        return text;
    }
    default:
        return QString();
    }
}

// ---------------------------------------------------------------- text reader

void ZVColor::readHexText(const QString &text)
{
    int r = 0, g = 0, b = 0, a = 0;
    if (!parseHexColor(text, &r, &g, &b, &a)) {
        invalidate();
        return;
    }
    // Only an over-long text is refused here; the components then go through as 16-bit values.
    setRgb16(uint(r), uint(g), uint(b), uint(a), 0);
}

// Levels of an "aNchannel" text. The writer writes the colour's own level
// count, which differs from the layout's channel count for the two-white
// layouts; a text with more fields than the layout's levels plus origin and
// flag therefore takes its level count from the number of fields.
bool ZVColor::readNchannelText(const QStringList &fields)
{
    // For example, a layout with n channels and a text of exactly leading + n + trailing fields
    // reads n levels, while a text with two more fields reads n + 2 levels.
    const int n = channelCountForLayout(m_layoutCode);
    const int size = int(fields.size());
    int count = n;
    if (size > n + kNchannelLeadingFields + kNchannelTrailingFields)
        count = size - kNchannelLeadingFields - kNchannelTrailingFields;
    // A text too short to hold all its levels is refused; the origin and the flag after them are
    // optional, as checked further down.
    if (count > kMaxLevels || size < kNchannelLeadingFields + count)
        return false;

    QList<uint> values;
    // values gets count + 1 numbers, starting with the field just before the first level, which is
    // the alpha in the writer's format, and followed by the levels.
    for (int i = 0; i <= count; ++i)
        values.append(fields[kNchannelLeadingFields - 1 + i].toUInt());
    setNchannel16(values, m_layoutCode, m_profileIndex, true);
    // Returning true here keeps setNamedColor from logging a second warning; the colour stays in
    // whatever state setNchannel16 left it.
    if (m_spec != Nchannel)
        return true; // setNchannel16 logged its own message
    const int originField = kNchannelLeadingFields + count;
    if (size > originField)
        m_store[1] = fields[originField].toUInt();
    if (size > originField + 1)
        m_tonalock = fields[originField + 1].toUInt() != 0;
    return true;
}

void ZVColor::setNamedColor(const QString &text)
{
    if (text.isEmpty()) {
        invalidate();
        return;
    }
    // Layout and profile are set before the kind is checked, so an unknown kind, or an aRgb value
    // without '#', keeps them and falls through to the hex and name parsing of the whole text.
    if (text.contains(QLatin1Char(';'))) {
        const QStringList fields = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
        if (fields.size() < kNchannelLeadingFields) {
            invalidate();
            return;
        }
        m_layoutCode = fields[1].toInt();
        m_profileIndex = fields[2].toInt();
        const QString &kind = fields[0];
        if (kind == QLatin1String("aRgb")) {
            if (fields.size() != 4) {
                invalidate();
                return;
            }
            if (fields[3].startsWith(QLatin1Char('#'))) {
                readHexText(fields[3]);
                return;
            }
        } else if (kind == QLatin1String("aYxy")) {
            if (fields.size() != 7) {
                invalidate();
                return;
            }
            // The alpha in field 3 is passed after the three Yxy values.
            setYxy16(fields[4].toDouble(), fields[5].toDouble(), fields[6].toDouble(), fields[3].toUInt(), 0);
            return;
        } else if (kind == QLatin1String("aNchannel")) {
            if (!readNchannelText(fields)) {
                qCWarning(lcColorRefusal, "ZVColor::setNamedColor: channel levels do not fit '%s'", text.toLatin1().constData());
                invalidate();
            }
            return;
        }
    }
    if (text.startsWith(QLatin1Char('#'))) {
        readHexText(text);
        return;
    }
    // QColor::fromString accepts the colour names and formats QColor knows; its 8-bit components
    // are used as they are.
    const QColor named = QColor::fromString(text);
    if (named.isValid()) {
        setRgb8(uint(named.red()), uint(named.green()), uint(named.blue()), uint(named.alpha()), 0);
        return;
    }
    qCWarning(lcColorRefusal, "ZVColor::setNamedColor: Unknown color name '%s'", text.toLatin1().constData());
    invalidate();
}

// ---------------------------------------------------------------- streams

// The stream form keeps every field: spec, alpha and the first three words
// as before, then layout, profile, Tonalock flag and the remaining seven
// words, so Yxy and Nchannel colours and the profile survive a round trip.
QDataStream &operator<<(QDataStream &stream, const ZVColor &color)
{
    // Order: a qint8 spec, the alpha, store words 0 to 2 as qint32, layout, profile, a Tonalock
    // byte, then the rest of the store. operator>> must read in exactly this order.
    stream << qint8(color.m_spec) << color.m_alpha;
    for (int i = 0; i < 3; ++i)
        stream << qint32(color.m_store[size_t(i)]);
    stream << qint32(color.m_layoutCode) << qint32(color.m_profileIndex) << quint8(color.m_tonalock ? 1 : 0);
    for (size_t i = 3; i < color.m_store.size(); ++i)
        stream << color.m_store[i];
    return stream;
}

QDataStream &operator>>(QDataStream &stream, ZVColor &color)
{
    qint8 spec = 0;
    quint32 alpha = 0;
    qint32 layout = 0;
    qint32 profile = 0;
    quint8 tonalock = 0;
    std::array<quint32, 10> store {};
    stream >> spec >> alpha;
    for (int i = 0; i < 3; ++i) {
        qint32 word = 0;
        stream >> word;
        store[size_t(i)] = quint32(word);
    }
    stream >> layout >> profile >> tonalock;
    for (size_t i = 3; i < store.size(); ++i)
        stream >> store[i];

    // An out-of-range spec, or an Nchannel colour whose level count in store word 0 exceeds
    // kMaxLevels, is treated like a failed read.
    const bool specOk = spec >= ZVColor::Invalid && spec <= ZVColor::Nchannel;
    const bool countOk = spec != ZVColor::Nchannel || store[0] <= quint32(ZVColor::kMaxLevels);
    if (stream.status() != QDataStream::Ok || !specOk || !countOk) {
        // An earlier stream error is left as it was; otherwise the stream is marked corrupt, and
        // the colour becomes a default one.
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        color = ZVColor();
        return stream;
    }
    // Fields are assigned only after every check passes, so a refused read never leaves a partly
    // filled colour.
    color.m_spec = ZVColor::Spec(spec);
    color.m_alpha = alpha;
    color.m_store = store;
    color.m_layoutCode = layout;
    color.m_profileIndex = profile;
    color.m_tonalock = tonalock != 0;
    return stream;
}

QDebug operator<<(QDebug debug, const ZVColor &color)
{
    // The saver restores the stream's spacing after nospace, so callers' later output is spaced as
    // before.
    const QDebugStateSaver saver(debug);
    debug.nospace();
    switch (color.spec()) {
    case ZVColor::Invalid:
        debug << "ZVColor(Invalid)";
        break;
    case ZVColor::Rgb:
    // An Hsv colour is printed through the same 16-bit RGB accessors as an Rgb one.
    case ZVColor::Hsv:
        debug << "ZVColor(ARGB " << color.alpha16() << ", " << color.red16() << ", " << color.green16()
              << ", " << color.blue16() << ")";
        break;
    case ZVColor::Yxy:
        debug << "ZVColor(AYxy " << color.alpha16() << ", " << color.luminance() << ", " << color.cieX()
              << ", " << color.cieY() << ")";
        break;
    case ZVColor::Nchannel:
        debug << "ZVColor(ANchannel " << color.nchannelText() << ")";
        break;
    }
    return debug;
}
