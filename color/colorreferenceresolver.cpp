#include "colorreferenceresolver.h"

namespace {

// Without a colour library: the colour text after the uid is the colour,
// and the reference is its own display name, so that names from other
// programs never pass for known colours.
class TextOnlyResolver final : public ColorReferenceResolver
{
public:
    ZVColor colorForReference(const QString &reference) override
    {
        const QString text = colorTextFromReference(reference);
        if (text.isEmpty())
            return unresolvedReferenceColor();
        const ZVColor color(text);
        return color.isValid() ? color : unresolvedReferenceColor();
    }

    QString displayNameForReference(const QString &reference, int) override { return reference; }
};

TextOnlyResolver &textOnlyResolver()
{
    static TextOnlyResolver resolver;
    return resolver;
}

ColorReferenceResolver *g_resolver = nullptr;

} // namespace

QString uidFromColorReference(const QString &reference)
{
    const qsizetype brace = reference.indexOf(QLatin1Char('}'));
    return brace < 0 ? QString() : reference.left(brace + 1);
}

QString colorTextFromReference(const QString &reference)
{
    const qsizetype brace = reference.indexOf(QLatin1Char('}'));
    return brace < 1 ? reference : reference.mid(brace + 1);
}

ZVColor unresolvedReferenceColor()
{
    return ZVColor::fromRgb(255, 0, 255, 255, 0);
}

ColorReferenceResolver &colorReferenceResolver()
{
    return g_resolver ? *g_resolver : textOnlyResolver();
}

void installColorReferenceResolver(ColorReferenceResolver *resolver)
{
    g_resolver = resolver;
}
