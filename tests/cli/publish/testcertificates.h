#pragma once

#include <QString>

// A test certificate authority, a server certificate it signed for the
// loopback address 127.0.0.1, and a second, unrelated authority, made with
// the openssl program in a folder of the test.
class TestCertificates
{
public:
    // Makes the files in `folder`; false (with the reason) when openssl fails.
    bool create(const QString &folder, QString *error);

    QString caFile() const { return m_folder + QStringLiteral("/ca.pem"); }
    QString otherCaFile() const { return m_folder + QStringLiteral("/other-ca.pem"); }
    QString serverCertificateFile() const { return m_folder + QStringLiteral("/server.pem"); }
    QString serverKeyFile() const { return m_folder + QStringLiteral("/server.key"); }

private:
    bool run(const QStringList &arguments, QString *error) const;
    bool makeAuthority(const QString &name, const QString &subject, QString *error) const;

    QString m_folder;
};
