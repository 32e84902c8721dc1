/*
 * Reads the asset-service settings from the process environment and an optional per-user key/value
 * file, taking each value from the first source that is non-empty. The file is parsed once into a
 * hash, and pick() then tries the environment, the file and the default, in that order, for each
 * setting. The two-argument load() takes both sources from the caller, and an empty path skips the
 * file. load() keeps whatever URL results, even a malformed one; hasUsableBaseUrl() is the
 * separate check that callers apply afterwards.
 */
#include "zvassetservicesettings.h"

#include "publishlog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QHash>
#include <QStandardPaths>

namespace {

constexpr char kConfigFolder[] = "VyrexCli";
constexpr char kCommentStart = '#';
constexpr char kKeyValueSeparator = '=';
constexpr char kRequiredScheme[] = "https";

// A file that others may read (or write) could leak or plant the secret.
constexpr QFileDevice::Permissions kForeignAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::WriteOther | QFileDevice::ExeOther;

using KeyValues = QHash<QString, QString>;

// "key = value" lines; blanks around both are dropped, the value keeps
// everything after the first "=". Lines without "=" and comments are skipped.
KeyValues readConfigFile(const QString &path)
{
    KeyValues values;
    QFile file(path);
    if (!file.exists())
        return values;
    // Any group or other permission bit discards the whole file, so a secret kept there is ignored
    // and each value falls back to the environment or the default.
    if (file.permissions() & kForeignAccess) {
        qCWarning(lcPublish).noquote() << "[asset-service] ignoring" << path
                             << "because others can read or change it (chmod 600)";
        return values;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcPublish).noquote() << "[asset-service] cannot read" << path;
        return values;
    }
    while (!file.atEnd()) {
        // The line is trimmed first, so a comment sign after leading blanks, as in "  # note",
        // still marks a comment.
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(kCommentStart)))
            continue;
        const qsizetype separator = line.indexOf(QLatin1Char(kKeyValueSeparator));
        if (separator <= 0)
            continue;
        // insert replaces an earlier entry, so for a repeated key the last line wins.
        values.insert(line.left(separator).trimmed(), line.mid(separator + 1).trimmed());
    }
    return values;
}

// The environment first, then the file, then the default.
QString pick(const QProcessEnvironment &environment, const char *variable, const KeyValues &file,
             const char *key, const QString &fallback)
{
    // A variable that is set but empty counts as unset, so an empty environment value cannot blank
    // out a value from the file.
    const QString fromEnvironment = environment.value(QString::fromLatin1(variable));
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromFile = file.value(QString::fromLatin1(key));
    if (!fromFile.isEmpty())
        return fromFile;
    return fallback;
}

} // namespace

ZvAssetServiceSettings ZvAssetServiceSettings::load()
{
    return load(QProcessEnvironment::systemEnvironment(), configFilePath());
}

ZvAssetServiceSettings ZvAssetServiceSettings::load(const QProcessEnvironment &environment,
                                                    const QString &configFilePath)
{
    const KeyValues file = configFilePath.isEmpty() ? KeyValues() : readConfigFile(configFilePath);
    ZvAssetServiceSettings settings;
    // StrictMode turns a malformed URL into an invalid QUrl instead of repairing it, so
    // hasUsableBaseUrl() rejects it.
    settings.baseUrl = QUrl(pick(environment, kUrlVariable, file, kUrlKey, QString::fromLatin1(kDefaultUrl)),
                            QUrl::StrictMode);
    settings.clientId = pick(environment, kClientIdVariable, file, kClientIdKey, QString::fromLatin1(kDefaultClientId));
    // The secret and the CA file have no default: if neither source sets them, they stay empty.
    settings.clientSecret = pick(environment, kClientSecretVariable, file, kClientSecretKey, QString());
    settings.caFile = pick(environment, kCaFileVariable, file, kCaFileKey, QString());
    return settings;
}

QString ZvAssetServiceSettings::configFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The path is built whether or not the file exists; readConfigFile() returns no values for a
    // missing file.
    return QDir(folder).filePath(QString::fromLatin1(kConfigFolder) + QLatin1Char('/')
                                 + QString::fromLatin1(kConfigFileName));
}

bool ZvAssetServiceSettings::hasUsableBaseUrl() const
{
    return baseUrl.isValid() && baseUrl.scheme() == QLatin1String(kRequiredScheme) && !baseUrl.host().isEmpty()
           && baseUrl.userInfo().isEmpty() && !baseUrl.hasQuery() && !baseUrl.hasFragment();
}
