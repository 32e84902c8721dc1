#pragma once

#include <QList>
#include <QMap>
#include <QString>

class ColorProfile;

// One row of the profile catalogue: display name, channel layout, response
// curve, mode codes with their Tonalock flags, and the Tonalock variant of
// the profile (owned by the profile database).
class ColorProfileCatalogEntry
{
public:
    ColorProfileCatalogEntry(const QString &name, int layout, int responseCurve, const QList<int> &modes,
                             int defaultMode, int secondMode);
    Q_DISABLE_COPY(ColorProfileCatalogEntry)

    void addMode(int code, bool tonalock);
    bool modeFlag(int code) const { return m_modeFlags.value(code, false); }
    void setProfile(ColorProfile *profile) { m_profile = profile; }

    QString name() const { return m_name; }
    ColorProfile *profile() const { return m_profile; }
    int layout() const { return m_layout; }
    int responseCurve() const { return m_responseCurve; }
    int defaultMode() const { return m_defaultMode; }
    int secondMode() const { return m_secondMode; }
    QList<int> modes() const { return m_modes; }

private:
    QString m_name;
    ColorProfile *m_profile = nullptr;
    int m_layout = 1;
    int m_responseCurve = 0;
    int m_defaultMode = 0;
    int m_secondMode = 0;
    QMap<int, bool> m_modeFlags;
    QList<int> m_modes;
};
