#include "zvaccesscode.h"

#include "clilog.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QStandardPaths>

namespace {

// The SHA-256 digest of the default code, for sites that have not configured
// their own. Only the digest is built in, so the code cannot be read out of
// the program.
constexpr unsigned char kDefaultCodeDigest[] = {
    0xc4, 0xd1, 0x45, 0x33, 0x37, 0x05, 0xa5, 0x8a, 0x01, 0x2e, 0xc3, 0xe4, 0x40, 0x62, 0x78, 0x5f,
    0x61, 0xfb, 0x31, 0x8c, 0x9f, 0xb0, 0x9a, 0x63, 0xab, 0x2d, 0x38, 0x14, 0xdd, 0x6e, 0xce, 0x83,
};
constexpr qsizetype kDigestSize = qsizetype(sizeof kDefaultCodeDigest);
static_assert(kDigestSize == 32, "a SHA-256 digest is 32 bytes");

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

QByteArray ZvAccessCode::digest(const QString &code)
{
    return QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256);
}

QByteArray ZvAccessCode::configuredDigest()
{
    // A configured code is hashed as soon as it is read; its text is kept no
    // longer than that.
    const QString fromEnvironment = qEnvironmentVariable(kCodeVariable);
    if (!fromEnvironment.isEmpty())
        return digest(fromEnvironment);
    const QString fromFile = codeFromFile();
    if (!fromFile.isEmpty())
        return digest(fromFile);
    return QByteArray(reinterpret_cast<const char *>(kDefaultCodeDigest), kDigestSize);
}

QString ZvAccessCode::givenSecret(const QString &secretOption)
{
    if (!secretOption.isEmpty())
        return secretOption;
    return qEnvironmentVariable(kSecretVariable);
}

bool ZvAccessCode::matches(const QString &given, const QByteArray &expectedDigest)
{
    if (given.isEmpty() || expectedDigest.size() != kDigestSize)
        return false;
    const QByteArray givenDigest = digest(given);
    unsigned char difference = 0;
    for (qsizetype i = 0; i < kDigestSize; ++i)
        difference |= static_cast<unsigned char>(givenDigest.at(i) ^ expectedDigest.at(i));
    return difference == 0;
}
