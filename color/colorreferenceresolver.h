#pragma once

#include "zvcolor.h"

#include <QString>

// How the swatch and drag helpers resolve colour references ("{uid}" then a
// colour text, or a colour text alone) without linking the colour library:
// the library installs its resolver at start-up; until then, and after it
// uninstalls itself, the default resolver reads the colour text itself.
class ColorReferenceResolver
{
public:
    virtual ~ColorReferenceResolver() = default;
    // The colour a reference stands for; never fails (magenta as the last resort).
    virtual ZVColor colorForReference(const QString &reference) = 0;
    // The display name of the entry a reference finds; mode 0 is the plain name.
    virtual QString displayNameForReference(const QString &reference, int mode) = 0;
};

// The part of a reference up to and including its first "}", or the empty
// text when it holds none. Pure.
QString uidFromColorReference(const QString &reference);
// The colour text of a reference: what follows its first "}" when that
// brace is not the first character, else the whole reference.
QString colorTextFromReference(const QString &reference);

// The colour drag data falls back to: 8-bit 255, 0, 255, opaque.
ZVColor unresolvedReferenceColor();

// The resolver in use (never null).
ColorReferenceResolver &colorReferenceResolver();
// Installs `resolver` (not owned); nullptr restores the default resolver.
void installColorReferenceResolver(ColorReferenceResolver *resolver);
