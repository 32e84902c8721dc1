/*
 * Implements ZVColor, a colour kept as a spec (Rgb, Hsv, Yxy, Nchannel or Invalid) with an alpha
 * word, layout code, profile index, tonalock flag and a store of 32-bit words. Rgb and Hsv
 * components are words where kFull is 1.0, and the Hsv hue is kept in hundredths of a degree, -1
 * meaning no hue. Yxy copies three doubles' bytes into the store's first words. Nchannel keeps the
 * level count in word 0, an origin in word 1 and the levels from word 2. Makers and setters check
 * their ranges, log refusals and fall back to the default colour; getters convert on demand
 * through rgbForm, hsvForm and yxyForm. spreadHash mixes every field, while qHash packs a few low
 * bits.
 */
#include "zvcolor.h"

#include "colorconstants.h"
#include "colorlog.h"
#include "dmxoutput.h"

#include <QDebug>
#include <QLoggingCategory>

#include <cmath>
#include <cstring>

using namespace ColorConstants;

namespace {

quint32 fractionToWord(double f)
{
    // Rounds half up to the nearest word, with kFull standing for 1.0.
    return quint32(f * double(ZVColor::kFull) + 0.5);
}

double wordToFraction(quint32 w)
{
    return w / double(ZVColor::kFull);
}

bool isFraction(double f)
{
    return f >= 0.0 && f <= 1.0; // false for NaN
}

bool qtFuzzyEqual(double a, double b)
{
    // A relative test within 1e-12 of the smaller magnitude. When either side is 0 only exact
    // equality passes, which is why toHsv compares delta + 1.0 against 1.0.
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

} // namespace

// ---------------------------------------------------------------- construction

ZVColor::ZVColor(const QColor &color)
{
    // QColor components are 8-bit; alpha is taken from the QColor.
    setRgb8(uint(color.red()), uint(color.green()), uint(color.blue()), uint(color.alpha()), 0);
}

ZVColor::ZVColor(QRgb rgb)
{
    // A QRgb's alpha byte is ignored and the colour is made fully opaque.
    setRgbWords(quint32(qRed(rgb)) * kReplicate8, quint32(qGreen(rgb)) * kReplicate8,
                quint32(qBlue(rgb)) * kReplicate8, kFull, 0);
}

ZVColor::ZVColor(int red16, int green16, int blue16, int alpha16)
{
    setRgb16(uint(red16), uint(green16), uint(blue16), uint(alpha16), 0);
}

ZVColor::ZVColor(double x, double y)
{
    // Full luminance and full alpha at the given chromaticity.
    setYxyF(1.0, x, y, 1.0, 0);
}

ZVColor::ZVColor(Qt::GlobalColor color)
{
    const QColor c(color);
    setRgb8(uint(c.red()), uint(c.green()), uint(c.blue()), uint(c.alpha()), 0);
}

ZVColor::ZVColor(const QString &text)
{
    setNamedColor(text);
}

// ---------------------------------------------------------------- makers

ZVColor ZVColor::fromRgb(uint red, uint green, uint blue, uint alpha, ColorUtils::TonalockProfileID profile)
{
    ZVColor c;
    // Any component above 255 returns the default colour and logs a warning.
    if (red > 255 || green > 255 || blue > 255 || alpha > 255) {
        qCWarning(lcColorRefusal, "ZVColor::fromRgb: RGB parameters out of range");
        return c;
    }
    c.setRgbWords(red * kReplicate8, green * kReplicate8, blue * kReplicate8, alpha * kReplicate8, profile);
    return c;
}

ZVColor ZVColor::fromRgbF(double red, double green, double blue, double alpha, ColorUtils::TonalockProfileID profile)
{
    ZVColor c;
    if (!isFraction(red) || !isFraction(green) || !isFraction(blue) || !isFraction(alpha)) {
        qCWarning(lcColorRefusal, "ZVColor::fromRgbF: RGB parameters out of range");
        return c;
    }
    c.setRgbWords(fractionToWord(red), fractionToWord(green), fractionToWord(blue), fractionToWord(alpha), profile);
    return c;
}

ZVColor ZVColor::fromHsv(int hue, uint saturation, uint value, uint alpha, ColorUtils::TonalockProfileID profile)
{
    ZVColor c;
    if (hue < -1 || hue > 359 || saturation > 255 || value > 255 || alpha > 255) {
        qCWarning(lcColorRefusal, "ZVColor::fromHsv: HSV parameters out of range");
        return c;
    }
    // Whole degrees become hundredths, so 120 is stored as 12000; -1 stays -1.
    c.setHsvWords(hue == -1 ? -1 : hue * 100, saturation * kReplicate8, value * kReplicate8,
                  alpha * kReplicate8, profile);
    return c;
}

ZVColor ZVColor::fromHsvF(double hue, double saturation, double value, double alpha, ColorUtils::TonalockProfileID profile)
{
    ZVColor c;
    if ((!isFraction(hue) && hue != -1.0) || !isFraction(saturation) || !isFraction(value) || !isFraction(alpha)) {
        qCWarning(lcColorRefusal, "ZVColor::fromHsvF: HSV parameters out of range");
        return c;
    }
    // A hue fraction is scaled by kHueScale and rounded; -1 passes through as "no hue".
    c.setHsvWords(hue == -1.0 ? -1 : qint32(hue * kHueScale + 0.5), fractionToWord(saturation),
                  fractionToWord(value), fractionToWord(alpha), profile);
    return c;
}

ZVColor ZVColor::fromxyY(double x, double y, double Y, ColorUtils::TonalockProfileID profile)
{
    ZVColor c;
    if (!isFraction(x) || !isFraction(y) || !isFraction(Y)) {
        qCWarning(lcColorRefusal, "ZVColor::fromxyY: xyY parameters out of range");
        return c;
    }
    // The spec and profile are set directly and the alpha is not touched.
    c.m_spec = Yxy;
    c.m_profileIndex = profile;
    c.setYxyValues(Y, x, y);
    return c;
}

ZVColor ZVColor::fromNchannelF(const QList<double> &alphaAndLevels, int layout,
                               ColorUtils::TonalockProfileID profile, bool tonalock)
{
    ZVColor c;
    c.setNchannelF(alphaAndLevels, layout, profile, tonalock);
    return c;
}

// ---------------------------------------------------------------- setters

void ZVColor::invalidate()
{
    *this = ZVColor();
}

// No range check here: callers have already scaled and checked the words. Layout code 1 marks RGB
// and HSV forms.
void ZVColor::setRgbWords(quint32 r, quint32 g, quint32 b, quint32 alpha, int profile)
{
    m_spec = Rgb;
    m_layoutCode = 1;
    m_profileIndex = profile;
    m_alpha = alpha;
    m_store[0] = r;
    m_store[1] = g;
    m_store[2] = b;
}

void ZVColor::setHsvWords(qint32 hue, quint32 s, quint32 v, quint32 alpha, int profile)
{
    m_spec = Hsv;
    m_layoutCode = 1;
    m_profileIndex = profile;
    m_alpha = alpha;
    m_store[0] = quint32(hue);
    m_store[1] = s;
    m_store[2] = v;
}

void ZVColor::setRgb8(uint red, uint green, uint blue, uint alpha, int profile)
{
    if (red > 255 || green > 255 || blue > 255 || alpha > 255) {
        qCWarning(lcColorRefusal, "ZVColor::setRgb8: RGB parameters out of range");
        invalidate();
        return;
    }
    setRgbWords(red * kReplicate8, green * kReplicate8, blue * kReplicate8, alpha * kReplicate8, profile);
}

void ZVColor::setRgb16(uint red, uint green, uint blue, uint alpha, int profile)
{
    if (red > 65535 || green > 65535 || blue > 65535 || alpha > 65535) {
        qCWarning(lcColorRefusal, "ZVColor::setRgb16: RGB parameters out of range");
        invalidate();
        return;
    }
    setRgbWords(red * kReplicate16, green * kReplicate16, blue * kReplicate16, alpha * kReplicate16, profile);
}

void ZVColor::setRgbF(double red, double green, double blue, double alpha, int profile)
{
    if (!isFraction(red) || !isFraction(green) || !isFraction(blue) || !isFraction(alpha)) {
        qCWarning(lcColorRefusal, "ZVColor::setRgbF: RGB parameters out of range");
        invalidate();
        return;
    }
    setRgbWords(fractionToWord(red), fractionToWord(green), fractionToWord(blue), fractionToWord(alpha), profile);
}

void ZVColor::setHsv8(int hue, uint saturation, uint value, uint alpha, int profile)
{
    // A negative hue cast to uint is huge and is refused. 360 is accepted and stored as 0 through
    // the modulo.
    if (uint(hue) > 360 || saturation > 255 || value > 255 || alpha > 255) {
        qCWarning(lcColorRefusal, "ZVColor::setHsv8: HSV parameters out of range");
        invalidate();
        return;
    }
    setHsvWords((hue % 360) * 100, saturation * kReplicate8, value * kReplicate8, alpha * kReplicate8, profile);
}

void ZVColor::setHsv16(int hue, uint saturation, uint value, uint alpha, int profile)
{
    // Hues below -1 are refused like any other out-of-range value.
    if (hue < -1 || hue > 65535 || saturation > 65535 || value > 65535 || alpha > 65535) {
        qCWarning(lcColorRefusal, "ZVColor::setHsv16: HSV parameters out of range");
        invalidate();
        return;
    }
    // Hues up to 65535 are accepted and reduced modulo 360, so 400 is stored as 4000.
    setHsvWords(hue == -1 ? -1 : (hue % 360) * 100, saturation * kReplicate16, value * kReplicate16,
                alpha * kReplicate16, profile);
}

void ZVColor::setHsvF(double hue, double saturation, double value, double alpha, int profile)
{
    if ((!isFraction(hue) && hue != -1.0) || !isFraction(saturation) || !isFraction(value) || !isFraction(alpha)) {
        qCWarning(lcColorRefusal, "ZVColor::setHsvF: HSV parameters out of range");
        invalidate();
        return;
    }
    setHsvWords(hue == -1.0 ? -1 : qint32(hue * kHueScale + 0.5), fractionToWord(saturation),
                fractionToWord(value), fractionToWord(alpha), profile);
}

void ZVColor::setAlpha8(uint alpha)
{
    if (alpha > 255) {
        qCWarning(lcColorRefusal, "ZVColor::setAlpha8: alpha parameter out of range");
        invalidate();
        return;
    }
    m_alpha = alpha * kReplicate8;
}

void ZVColor::setAlpha16(uint alpha)
{
    if (alpha > 65535) {
        qCWarning(lcColorRefusal, "ZVColor::setAlpha16: value out of range");
        invalidate();
        return;
    }
    m_alpha = alpha * kReplicate16;
}

void ZVColor::setAlphaF(double alpha)
{
    if (!isFraction(alpha)) {
        // Refused without the warning the other setters log.
        invalidate();
        return;
    }
    m_alpha = fractionToWord(alpha);
}

void ZVColor::setYxyValues(double Y, double x, double y)
{
    // memcpy keeps the doubles' exact bits; the store's first words must span three doubles.
    const double values[3] = {Y, x, y};
    std::memcpy(m_store.data(), values, sizeof values);
}

double ZVColor::yxyValue(int i) const
{
    double values[3];
    std::memcpy(values, m_store.data(), sizeof values);
    return values[i];
}

void ZVColor::setYxy16(double Y, double x, double y, uint alpha16, int profile)
{
    m_spec = Yxy;
    setAlpha16(alpha16); // invalidates on failure; the values are stored anyway
    setYxyValues(Y, x, y);
    m_profileIndex = profile;
}

void ZVColor::setYxyF(double Y, double x, double y, double alpha, int profile)
{
    if (!isFraction(alpha)) {
        invalidate();
        return;
    }
    // The truncated 16-bit alpha only feeds setAlpha16's check. The next line overwrites it with
    // the full-precision word.
    setYxy16(Y, x, y, uint(alpha * 65535), profile);
    m_alpha = fractionToWord(alpha);
}

void ZVColor::setLuminance(double Y)
{
    if (!isFraction(Y)) {
        invalidate();
        return;
    }
    // A Yxy colour is edited in place. Any other spec is converted through yxyForm and becomes
    // Yxy, with alpha cut to 16 bits and replicated back.
    if (m_spec == Yxy) {
        setYxyValues(Y, yxyValue(1), yxyValue(2));
        return;
    }
    const ZVColor f = yxyForm();
    setYxy16(Y, f.yxyValue(1), f.yxyValue(2), m_alpha >> 16, m_profileIndex);
}

void ZVColor::setCieX(double x)
{
    if (!isFraction(x)) {
        invalidate();
        return;
    }
    if (m_spec == Yxy) {
        setYxyValues(yxyValue(0), x, yxyValue(2));
        return;
    }
    const ZVColor f = yxyForm();
    setYxy16(f.yxyValue(0), x, f.yxyValue(2), m_alpha >> 16, m_profileIndex);
}

void ZVColor::setCieY(double y)
{
    if (!isFraction(y)) {
        invalidate();
        return;
    }
    if (m_spec == Yxy) {
        setYxyValues(yxyValue(0), yxyValue(1), y);
        return;
    }
    const ZVColor f = yxyForm();
    setYxy16(f.yxyValue(0), f.yxyValue(1), y, m_alpha >> 16, m_profileIndex);
}

void ZVColor::setNchannelWords(const quint32 *levels, int count, quint32 alpha, bool alphaOk,
                               int layout, int profile, bool tonalock)
{
    // The origin is saved before invalidate() or fill(0) can clear it, and restored into word 1.
    const quint32 origin = m_store[1];
    if (alphaOk) {
        m_spec = Nchannel;
        m_alpha = alpha;
    } else {
        // A bad alpha invalidates the colour, yet the level words, layout and profile below are
        // still written.
        invalidate();
    }
    m_store.fill(0);
    m_store[0] = quint32(count);
    m_store[1] = origin;
    for (int i = 0; i < count; ++i)
        m_store[size_t(2 + i)] = levels[i];
    m_layoutCode = layout;
    m_profileIndex = profile;
    m_tonalock = tonalock;
}

void ZVColor::setNchannel16(const QList<uint> &alphaAndLevels, int layout, int profile, bool tonalock)
{
    // An empty list, more than eight levels or a level above 16 bits cannot be
    // stored: refuse them instead of writing past the store.
    bool levelsOk = !alphaAndLevels.isEmpty() && alphaAndLevels.size() <= kMaxLevels + 1;
    QList<quint32> levels;
    for (int i = 1; levelsOk && i < alphaAndLevels.size(); ++i) {
        levelsOk = alphaAndLevels[i] <= 65535;
        // A level is appended even when it fails the test, but the loop then stops and the whole
        // list is refused.
        levels.append(alphaAndLevels[i] * kReplicate16);
    }
    if (!levelsOk) {
        qCWarning(lcColorRefusal, "ZVColor::setNchannel16: level list out of range");
        invalidate();
        return;
    }
    const bool alphaOk = alphaAndLevels[0] <= 65535;
    if (!alphaOk)
        qCWarning(lcColorRefusal, "ZVColor::setAlpha16: value out of range");
    // An alpha above 16 bits is not refused here; setNchannelWords invalidates on alphaOk being
    // false.
    setNchannelWords(levels.constData(), int(levels.size()), alphaAndLevels[0] * kReplicate16, alphaOk, layout,
                     profile, tonalock);
}

void ZVColor::setNchannelF(const QList<double> &alphaAndLevels, int layout, int profile, bool tonalock)
{
    setNchannelF(alphaAndLevels.constData(), int(alphaAndLevels.size()), layout, profile, tonalock);
}

void ZVColor::setNchannelF(const double *alphaAndLevels, int count, int layout, int profile, bool tonalock)
{
    // The count includes the alpha, so up to kMaxLevels + 1 values are allowed; zero values are
    // refused.
    bool levelsOk = count > 0 && count <= kMaxLevels + 1;
    std::array<quint32, kMaxLevels> levels {};
    int levelCount = 0;
    for (int i = 1; levelsOk && i < count; ++i) {
        levelsOk = isFraction(alphaAndLevels[i]);
        levels[size_t(levelCount++)] = fractionToWord(alphaAndLevels[i]);
    }
    if (!levelsOk) {
        invalidate();
        return;
    }
    const bool alphaOk = isFraction(alphaAndLevels[0]);
    // A bad alpha passes kFull as a placeholder, but with alphaOk false the colour is invalidated.
    setNchannelWords(levels.data(), levelCount, alphaOk ? fractionToWord(alphaAndLevels[0]) : kFull, alphaOk,
                     layout, profile, tonalock);
}

void ZVColor::setOrigin(quint32 origin)
{
    // Ignored for any spec but Nchannel, where word 1 holds the origin.
    if (m_spec == Nchannel)
        m_store[1] = origin;
}

// ---------------------------------------------------------------- forms

ZVColor ZVColor::rgbForm() const
{
    // Invalid colours pass through unconverted, and getters then read their raw store.
    return (m_spec == Rgb || m_spec == Invalid) ? *this : toRgb();
}

ZVColor ZVColor::hsvForm() const
{
    return (m_spec == Hsv || m_spec == Invalid) ? *this : toHsv();
}

ZVColor ZVColor::yxyForm() const
{
    return (m_spec == Yxy || m_spec == Invalid) ? *this : toYxy(0, -1);
}

ZVColor ZVColor::toHsv() const
{
    if (m_spec == Invalid || m_spec == Hsv)
        return *this;
    const ZVColor rgb = rgbForm();
    const double r = wordToFraction(rgb.m_store[0]);
    const double g = wordToFraction(rgb.m_store[1]);
    const double b = wordToFraction(rgb.m_store[2]);
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    const double delta = max - min;

    ZVColor out;
    out.m_spec = Hsv;
    out.m_layoutCode = m_layoutCode;
    out.m_profileIndex = m_profileIndex;
    out.m_alpha = m_alpha;
    out.m_store[2] = fractionToWord(max);
    // For a grey such as r = g = b = 0.5, delta is 0: the hue is -1 and the saturation 0, with the
    // value still 0.5.
    if (qtFuzzyEqual(delta + 1.0, 1.0)) {
        out.m_store[0] = quint32(-1);
        out.m_store[1] = 0;
        return out;
    }
    out.m_store[1] = fractionToWord(delta / max);
    double h = 0.0;
    // For example r = 1, g = 0.5, b = 0: delta is 1 and h = 0.5, giving 30 degrees, stored as
    // 3000.
    if (qtFuzzyEqual(r, max))
        h = (g - b) / delta;
    else if (qtFuzzyEqual(g, max))
        h = 2.0 + (b - r) / delta;
    else if (qtFuzzyEqual(b, max))
        h = 4.0 + (r - g) / delta;
    h *= 60.0;
    // For r = 1, g = 0, b = 0.5, h = -0.5 becomes -30 and wraps to 330 degrees, stored as 33000.
    if (h < 0.0)
        h += 360.0;
    out.m_store[0] = quint32(qint32(h * 100.0 + 0.5));
    return out;
}

ZVColor ZVColor::hsvToRgb() const
{
    // The copy carries alpha, layout and profile over, while the tonalock flag is cleared.
    ZVColor out = *this;
    out.m_spec = Rgb;
    out.m_tonalock = false;
    out.m_store.fill(0);
    const qint32 hue = qint32(m_store[0]);
    const quint32 sWord = m_store[1];
    const quint32 vWord = m_store[2];
    if (sWord == 0) {
        out.m_store[0] = out.m_store[1] = out.m_store[2] = vWord;
        return out;
    }
    // Each 60-degree sector spans 6000 hundredths. Hue 9000 gives d = 1.5, sector 1 and f = 0.5,
    // which picks (q, v, p). No hue, or a full turn, starts at sector 0.
    const double d = (hue == -1 || hue == kHueScaleInt) ? 0.0 : hue / 6000.0;
    const int sector = int(d);
    const double f = d - sector;
    const double V = wordToFraction(vWord);
    const double S = wordToFraction(sWord);
    const double K = double(kFull);
    const quint32 v = quint32(V * K + 0.5);
    const quint32 p = quint32((1.0 - S) * V * K + 0.5);
    const quint32 q = quint32((1.0 - f * S) * V * K + 0.5);
    const quint32 t = quint32((1.0 - (1.0 - f) * S) * V * K + 0.5);
    const quint32 table[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
    // Keeps the table index within its six rows.
    const int s = qBound(0, sector, 5);
    out.m_store[0] = table[s][0];
    out.m_store[1] = table[s][1];
    out.m_store[2] = table[s][2];
    return out;
}

// ---------------------------------------------------------------- getters

int ZVColor::red() const { return int(rgbForm().m_store[0] >> 24); }
int ZVColor::green() const { return int(rgbForm().m_store[1] >> 24); }
int ZVColor::blue() const { return int(rgbForm().m_store[2] >> 24); }
// >> 16 keeps a word's top 16 bits, as >> 24 above keeps the top 8. Every call converts a non-RGB
// colour afresh.
int ZVColor::red16() const { return int(rgbForm().m_store[0] >> 16); }
int ZVColor::green16() const { return int(rgbForm().m_store[1] >> 16); }
int ZVColor::blue16() const { return int(rgbForm().m_store[2] >> 16); }
double ZVColor::redF() const { return wordToFraction(rgbForm().m_store[0]); }
double ZVColor::greenF() const { return wordToFraction(rgbForm().m_store[1]); }
double ZVColor::blueF() const { return wordToFraction(rgbForm().m_store[2]); }

void ZVColor::getRgbF(double *red, double *green, double *blue, double *alpha) const
{
    // If any of the first three pointers is null, nothing is written; alpha is optional.
    if (!red || !green || !blue)
        return;
    const ZVColor c = rgbForm();
    *red = wordToFraction(c.m_store[0]);
    *green = wordToFraction(c.m_store[1]);
    *blue = wordToFraction(c.m_store[2]);
    if (alpha)
        *alpha = alphaF();
}

QColor ZVColor::toQColor() const
{
    // An invalid colour paints as opaque black.
    if (m_spec == Invalid)
        return QColor(0, 0, 0);
    const ZVColor c = rgbForm();
    return QColor(int(c.m_store[0] >> 24), int(c.m_store[1] >> 24), int(c.m_store[2] >> 24), alpha());
}

QString ZVColor::name() const
{
    // Lowercase hex of the 8-bit RGB components; alpha is left out.
    return QString::asprintf("#%02x%02x%02x", red(), green(), blue());
}

int ZVColor::hue() const
{
    const qint32 h = qint32(hsvForm().m_store[0]);
    if (h == -1)
        return -1;
    // Rounded to whole degrees but capped, so 35960 (359.6 degrees) gives 359 rather than 360.
    return std::min(int(std::lround(h / 100.0)), 359);
}

double ZVColor::hueF() const
{
    const qint32 h = qint32(hsvForm().m_store[0]);
    return h == -1 ? -1.0 : h / double(kHueScale);
}

int ZVColor::saturation() const { return int(hsvForm().m_store[1] >> 24); }
int ZVColor::value() const { return int(hsvForm().m_store[2] >> 24); }
double ZVColor::saturationF() const { return wordToFraction(hsvForm().m_store[1]); }
double ZVColor::valueF() const { return wordToFraction(hsvForm().m_store[2]); }

void ZVColor::getHsv16(int *hue, int *saturation, int *value, int *alpha) const
{
    if (!hue || !saturation || !value)
        return;
    const ZVColor c = hsvForm();
    const qint32 h = qint32(c.m_store[0]);
    *hue = h == -1 ? -1 : h / 100;
    *saturation = int(c.m_store[1] >> 16);
    *value = int(c.m_store[2] >> 16);
    if (alpha)
        *alpha = alpha16();
}

void ZVColor::getHsvF(double *hue, double *saturation, double *value, double *alpha) const
{
    if (!hue || !saturation || !value)
        return;
    const ZVColor c = hsvForm();
    *hue = c.hueF();
    *saturation = wordToFraction(c.m_store[1]);
    *value = wordToFraction(c.m_store[2]);
    if (alpha)
        *alpha = alphaF();
}

double ZVColor::luminance() const { return yxyForm().yxyValue(0); }
double ZVColor::cieX() const { return yxyForm().yxyValue(1); }
double ZVColor::cieY() const { return yxyForm().yxyValue(2); }

void ZVColor::getYxy(double *Y, double *x, double *y, int *alpha16Out) const
{
    if (!Y || !x || !y)
        return;
    const ZVColor c = yxyForm();
    *Y = c.yxyValue(0);
    *x = c.yxyValue(1);
    *y = c.yxyValue(2);
    if (alpha16Out)
        *alpha16Out = alpha16();
}

void ZVColor::getYxyF(double *Y, double *x, double *y, double *alpha) const
{
    if (!Y || !x || !y)
        return;
    const ZVColor c = yxyForm();
    *Y = c.yxyValue(0);
    *x = c.yxyValue(1);
    *y = c.yxyValue(2);
    if (alpha)
        *alpha = alphaF();
}

quint32 ZVColor::level32(int channel) const
{
    // Non-Nchannel colours and channels outside the stored count read as 0.
    if (m_spec != Nchannel || channel < 0 || channel >= int(m_store[0]) || channel >= kMaxLevels)
        return 0;
    return m_store[size_t(2 + channel)];
}

void ZVColor::nchannelLevels8(QList<int> &out) const
{
    out.clear();
    // Alpha comes first, then each level's top 8 bits.
    out.append(alpha());
    for (int i = 0; i < int(levelCount()) && i < kMaxLevels; ++i)
        out.append(int(level32(i) >> 24));
}

void ZVColor::nchannelLevelsF(QList<double> &out) const
{
    out.clear();
    out.append(alphaF());
    for (int i = 0; i < int(levelCount()) && i < kMaxLevels; ++i)
        out.append(wordToFraction(level32(i)));
}

// Returns the count including alpha; out must hold kMaxLevels + 1 values.
int ZVColor::nchannelLevelsF(double out[kMaxLevels + 1]) const
{
    out[0] = alphaF();
    int count = 1;
    for (int i = 0; i < int(levelCount()) && i < kMaxLevels; ++i)
        out[count++] = wordToFraction(level32(i));
    return count;
}

void ZVColor::getNchannelF(double out[kMaxLevels + 1]) const
{
    out[0] = alphaF();
    // Writes all kMaxLevels slots; slots past the stored count get 0 from level32.
    for (int i = 0; i < kMaxLevels; ++i)
        out[i + 1] = wordToFraction(level32(i));
}

QString ZVColor::nchannelText() const
{
    QList<int> levels;
    nchannelLevels8(levels);
    QStringList parts;
    for (int v : levels)
        parts.append(QString::asprintf("%d", v));
    // For example "255,128,0" with " Tonalock" appended when the flag is set.
    QString text = parts.join(QLatin1Char(','));
    if (m_tonalock)
        text += QLatin1String(" Tonalock");
    return text;
}

bool ZVColor::isBlack() const
{
    // Alpha plays no part; Invalid and any other spec count as not black.
    switch (m_spec) {
    case Rgb:
        return m_store[0] == 0 && m_store[1] == 0 && m_store[2] == 0;
    case Hsv:
        return m_store[2] == 0;
    case Yxy:
        return yxyValue(0) == 0.0;
    case Nchannel:
        for (int i = 0; i < int(levelCount()) && i < kMaxLevels; ++i) {
            if (level32(i) != 0)
                return false;
        }
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- comparison

bool ZVColor::sameValues(const ZVColor &other) const
{
    // Only Yxy and Nchannel compare values; every other spec gives false. The other colour's spec
    // is not checked.
    switch (m_spec) {
    case Yxy:
        return yxyValue(0) == other.yxyValue(0) && yxyValue(2) == other.yxyValue(2)
            && yxyValue(1) == other.yxyValue(1) && m_alpha == other.m_alpha;
    case Nchannel: {
        // Nchannel colours must share alpha, level count and origin before the levels are
        // compared.
        if (m_alpha != other.m_alpha || m_store[0] != other.m_store[0] || m_store[1] != other.m_store[1])
            return false;
        for (int i = 0; i < int(m_store[0]) && i < kMaxLevels; ++i) {
            if (level32(i) != other.level32(i))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

namespace {

// One step of the spread hash: every word moves every bit of the result.
quint64 spreadStep(quint64 h, quint64 word)
{
    // Mixes one 64-bit word into the running state and multiplies to spread it.
    h ^= word + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdULL;
}

quint64 doubleWord(double v)
{
    v += 0.0; // -0.0 compares equal to 0.0 and must hash as it
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

} // namespace

size_t spreadHash(const ZVColor &color, size_t seed)
{
    // Fields are mixed in a fixed order: spec, profile with layout, tonalock with alpha, then the
    // spec's own values.
    quint64 h = spreadStep(quint64(seed), quint64(color.spec()));
    h = spreadStep(h, quint64(quint32(color.profileIndex())) << 32 | quint32(color.layoutCode()));
    h = spreadStep(h, quint64(color.tonalockFlag()) << 32 | color.alpha32());
    switch (color.spec()) {
    case ZVColor::Rgb:
    case ZVColor::Hsv:
        h = spreadStep(h, quint64(color.word(0)) << 32 | color.word(1));
        h = spreadStep(h, color.word(2));
        break;
    case ZVColor::Yxy: {
        double Y = 0, x = 0, y = 0;
        // Yxy doubles are hashed by their bits (after normalising -0.0), so equal values give
        // equal hashes.
        color.getYxyF(&Y, &x, &y);
        for (const double v : {Y, x, y})
            h = spreadStep(h, doubleWord(v));
        break;
    }
    case ZVColor::Nchannel:
        h = spreadStep(h, quint64(color.levelCount()) << 32 | color.origin());
        for (int i = 0; i < int(color.levelCount()) && i < ZVColor::kMaxLevels; ++i)
            h = spreadStep(h, color.level32(i));
        break;
    default:
        break;
    }
    // The final shifts and multiply spread the high bits into the low ones.
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return size_t(h);
}

size_t qHash(const ZVColor &color, size_t seed)
{
    quint32 h = 0;
    const auto low = [](quint32 v) { return v & 0xffu; };
    switch (color.spec()) {
    case ZVColor::Rgb:
    case ZVColor::Hsv:
        // Packs the low byte of each word and of alpha. This is cheap and collides far more often
        // than spreadHash.
        h = low(color.word(0)) << 24 | low(color.word(1)) << 16 | low(color.word(2)) << 8 | low(color.alpha32());
        break;
    case ZVColor::Yxy: {
        double Y = 0, x = 0, y = 0;
        color.getYxyF(&Y, &x, &y);
        // Low byte of the integer part; fmod keeps huge values in range.
        const auto part = [](double v) {
            // Takes the integer part's low byte. Chromaticities in 0..1 all give 0, so Yxy colours
            // mostly differ only by alpha here.
            return std::isfinite(v) ? quint32(qint64(std::fmod(std::trunc(v), 256.0))) & 0xffu : 0u;
        };
        h = part(Y) << 24 | part(x) << 16 | part(y) << 8 | low(color.alpha32());
        break;
    }
    case ZVColor::Nchannel: {
        const quint32 count = color.levelCount();
        // Counts of 1 to 4 hash that many levels. Otherwise 5 are read, and level32 returns 0 past
        // the stored count. 4 + 4 + 4 * 5 = 28 bits, which fit the 32-bit result.
        const int k = (count >= 1 && count <= 4) ? int(count) : 5;
        h = (color.alpha32() & 0xfu);
        h = h << 4 | (count & 0xfu);
        for (int i = k - 1; i >= 0; --i)
            h = h << 4 | (color.level32(i) & 0xfu);
        break;
    }
    default:
        // Invalid colours all hash to 0 regardless of seed.
        qCDebug(lcColor, "Hit Invalid case in ZVColor:qHash");
        return 0;
    }
    return size_t(h) ^ seed;
}
