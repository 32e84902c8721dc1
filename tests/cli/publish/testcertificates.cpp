#include "testcertificates.h"

#include <QFile>
#include <QProcess>

namespace {

constexpr int kOpensslTimeoutMs = 60000;
// Kept as text because it goes straight into the openssl argument list.
constexpr char kValidDays[] = "2";
// Elliptic-curve keys: quick to make, and every TLS 1.2 peer speaks them.
constexpr char kKeyType[] = "ec";
constexpr char kCurveOption[] = "ec_paramgen_curve:prime256v1";

} // namespace

bool TestCertificates::run(const QStringList &arguments, QString *error) const
{
    QProcess openssl;
    openssl.setWorkingDirectory(m_folder);
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral(OPENSSL_PROGRAM), arguments);
    // A run longer than 60 seconds, a crash or a non-zero exit code all count as failure; the
    // merged output then becomes the reason.
    if (!openssl.waitForFinished(kOpensslTimeoutMs) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

bool TestCertificates::makeAuthority(const QString &name, const QString &subject, QString *error) const
{
    // req -x509 makes the key and a self-signed certificate in one step. -nodes leaves the key
    // unencrypted, so no pass phrase is needed to load it. The added extensions mark the
    // certificate as an authority allowed to sign certificates and revocation lists.
    return run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QLatin1String(kKeyType),
                QStringLiteral("-pkeyopt"), QLatin1String(kCurveOption), QStringLiteral("-nodes"), QStringLiteral("-keyout"), name + QStringLiteral(".key"),
                QStringLiteral("-out"), name + QStringLiteral(".pem"), QStringLiteral("-days"),
                QLatin1String(kValidDays), QStringLiteral("-subj"), subject, QStringLiteral("-addext"),
                QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
               error);
}

bool TestCertificates::create(const QString &folder, QString *error)
{
    m_folder = folder;
    // other-ca signs nothing here, so it is an authority unrelated to the server certificate.
    if (!makeAuthority(QStringLiteral("ca"), QStringLiteral("/CN=Asset Service Test CA"), error)
        || !makeAuthority(QStringLiteral("other-ca"), QStringLiteral("/CN=Unrelated Test CA"), error))
        return false;

    QFile extensions(m_folder + QStringLiteral("/server.ext"));
    if (!extensions.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write %1").arg(extensions.fileName());
        return false;
    }
    // The subjectAltName holds the IP address, because a client checks a URL with an address
    // against the IP entries of that extension. The other two lines mark the certificate as a
    // server certificate that is no authority.
    extensions.write("subjectAltName=IP:127.0.0.1\n"
                     "basicConstraints=CA:FALSE\n"
                     "extendedKeyUsage=serverAuth\n");
    extensions.close();

    // First a new server key and a signing request are made; then ca signs the request with the
    // extensions from server.ext. This order needs ca.pem and server.ext to exist already.
    // -CAcreateserial writes a serial file for ca when there is none.
    return run({QStringLiteral("req"), QStringLiteral("-newkey"), QLatin1String(kKeyType), QStringLiteral("-pkeyopt"),
                QLatin1String(kCurveOption), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                QStringLiteral("server.csr"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1")},
               error)
           && run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), QStringLiteral("server.csr"),
                   QStringLiteral("-CA"), QStringLiteral("ca.pem"), QStringLiteral("-CAkey"), QStringLiteral("ca.key"),
                   QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), QStringLiteral("server.pem"),
                   QStringLiteral("-days"), QLatin1String(kValidDays), QStringLiteral("-extfile"),
                   QStringLiteral("server.ext")},
                  error);
}
