#include "zvaccesscode.h"

#include "clilog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QStandardPaths>

namespace {

// The default code, for sites that have not configured their own.
constexpr char kDefaultCode[] = "Qm7Tz4Kp9Xw2Lr6Nv3Hd";

// Only the owner may read or write the file; anything else is ignored.
constexpr QFileDevice::Permissions kForeignAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                                    | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                                    | QFileDevice::WriteOther | QFileDevice::ExeOther;

QString codeFromFile()
{
    const QString path = ZvAccessCode::codeFilePath();
    QFile file(path);
    if (!file.exists())
        return QString();
    if (file.permissions() & kForeignAccess) {
        qCWarning(lcCli).noquote() << "[set-opcode] ignoring" << path << "because others can read it (chmod 600)";
        return QString();
    }
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readLine()).trimmed();
}

} // namespace

QString ZvAccessCode::codeFilePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(folder).filePath(QStringLiteral("VyrexCli/") + QLatin1String(kCodeFileName));
}

QString ZvAccessCode::configuredCode()
{
    const QString fromEnvironment = qEnvironmentVariable(kCodeVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    const QString fromFile = codeFromFile();
    if (!fromFile.isEmpty())
        return fromFile;
    return QString::fromLatin1(kDefaultCode);
}

QString ZvAccessCode::givenSecret(const QString &secretOption)
{
    if (!secretOption.isEmpty())
        return secretOption;
    return qEnvironmentVariable(kSecretVariable);
}

bool ZvAccessCode::matches(const QString &given, const QString &expected)
{
    if (given.isEmpty() || expected.isEmpty())
        return false;
    const QByteArray a = QCryptographicHash::hash(given.toUtf8(), QCryptographicHash::Sha256);
    const QByteArray b = QCryptographicHash::hash(expected.toUtf8(), QCryptographicHash::Sha256);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}
