#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs tests/peers/assetservice.py, the HTTPS stand-in of the asset service,
// and reads back its request log.
class AssetServiceStub
{
public:
    ~AssetServiceStub();

    // Starts the stub with the server certificate and key and the extra
    // arguments; the expected client secret goes in through its environment.
    // False, with the reason, when it does not report that it is ready.
    bool start(const QString &folder, const QString &certificateFile, const QString &keyFile,
               const QString &clientSecret, const QStringList &extraArguments, QString *error);
    void stop();

    quint16 port() const { return m_port; }
    QString logFile() const { return m_logFile; }
    // Every request, in the order the stub logged it.
    QList<QJsonObject> requests() const;
    // The raw request log and what the stub wrote on its output channels.
    QByteArray rawLog() const;
    QByteArray output() const { return m_output; }

private:
    QProcess m_process;
    QString m_logFile;
    QByteArray m_output;
    quint16 m_port = 0;
};
