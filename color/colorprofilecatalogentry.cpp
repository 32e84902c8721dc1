/*
 * Builds a catalogue entry from its fixed values and keeps its mode codes in first-added order,
 * each with a Tonalock flag that modeFlag reads back.
 */
#include "colorprofilecatalogentry.h"

ColorProfileCatalogEntry::ColorProfileCatalogEntry(const QString &name, int layout, int responseCurve,
                                                   const QList<int> &modes, int defaultMode, int secondMode)
    : m_name(name)
    , m_layout(layout)
    , m_responseCurve(responseCurve)
    , m_defaultMode(defaultMode)
    , m_secondMode(secondMode)
{
    Q_UNUSED(modes) // the list is rebuilt in the order the modes are added
}

void ColorProfileCatalogEntry::addMode(int code, bool tonalock)
{
    // A repeated code keeps its first place and only its flag changes: addMode(3, false) then
    // addMode(3, true) leaves modes [3] with flag true.
    if (!m_modeFlags.contains(code))
        m_modes.append(code);
    m_modeFlags.insert(code, tonalock);
}
