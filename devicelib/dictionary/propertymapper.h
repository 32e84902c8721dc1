#pragma once

#include "propertyentry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The process-wide collection of described device properties. Loads the two
// built-in property maps (the main map, then the RDM map) once and answers
// look-ups by token name and by display name. Several entries may share one
// display name: the newest entry (loaded last) answers descriptive look-ups,
// while conversions end with the oldest one. Look-ups never fail: a name that
// matches nothing answers with a fixed text or an empty value. After loading
// the mapper is only read, so any thread may query it without locking.
class PropertyMapper : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(PropertyMapper)

public:
    static inline const QString kMainMapPath = QStringLiteral(":/PropertyMap/PropertyMap.json");
    static inline const QString kRdmMapPath = QStringLiteral(":/PropertyMap/KRDMPropertyMap.json");
    static inline const QString kUnsupportedToken = QStringLiteral("Unsupported Token");
    static inline const QString kUnsupportedProperty = QStringLiteral("Unsupported Property");

    // The mapper of the built-in maps, created and loaded on first use.
    static PropertyMapper *instance();

    // Loads the given main map and RDM map files (tests use their own).
    PropertyMapper(const QString &mainMapPath, const QString &rdmMapPath);
    ~PropertyMapper() override;

    // By token name.
    QString getStringName(const QString &token) const;
    QString getValueKindByToken(const QString &token) const;
    QHash<QString, QString> getValuesByToken(const QString &token) const;
    QStringList getValueNamesByToken(const QString &token) const;
    bool isRdmToken(const QString &token) const;
    bool hasToken(const QString &token) const;
    quint32 toDeviceValueByToken(const QString &token, const QString &value) const;
    QString toDisplayValueByToken(const QString &token, const QString &value) const;
    // PropertyEntry::acceptsValue of the token's entry; an unknown token
    // accepts nothing.
    bool acceptsValueByToken(const QString &token, const QString &value, QString *accepts) const;

    // By display name.
    QString getDescription(const QString &displayName) const;
    QString getValueKind(const QString &displayName) const;
    QStringList getCategory(const QString &displayName) const;
    qint32 getAccess(const QString &displayName) const;
    bool isReadOnly(const QString &displayName) const;
    int getPayloadSizeBytes(const QString &displayName) const;
    QHash<QString, QString> getValues(const QString &displayName) const;
    bool hasProperty(const QString &displayName) const;
    QString getTokenName(const QString &displayName, const QStringList &candidates) const;
    QString toDeviceValue(const QString &displayName, const QString &value) const;
    QString toDisplayValue(const QString &displayName, const QString &value) const;

private:
    void loadPropertyMap(const QString &path, int source);
    const PropertyEntry *entryOfToken(const QString &token) const;
    const PropertyEntry *newestEntry(const QString &displayName) const;

    std::vector<std::unique_ptr<PropertyEntry>> entries;
    QHash<QString, PropertyEntry *> tokenIndex;
    // Entries of each display name, newest first.
    QHash<QString, QList<PropertyEntry *>> displayNameIndex;
};
