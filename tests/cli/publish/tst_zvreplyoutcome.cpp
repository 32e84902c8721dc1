/*
 * Checks that classifyReply maps an HTTP status and a QNetworkReply error to one outcome. Each row
 * of classify_data is fed once to classify through QFETCH. The rows show that the network error
 * can outweigh the status, and that status 0 stands for a reply with no HTTP answer at all.
 */
#include "zvreplyoutcome.h"

#include <QtTest>

// Registers the enum so that it can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(ZvReplyOutcome)

class TstZvReplyOutcome : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void classify_data();
    void classify();
};

void TstZvReplyOutcome::classify_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QNetworkReply::NetworkError>("error");
    QTest::addColumn<ZvReplyOutcome>("outcome");

    using E = QNetworkReply;
    QTest::newRow("200") << 200 << E::NoError << ZvReplyOutcome::Accepted;
    QTest::newRow("201") << 201 << E::NoError << ZvReplyOutcome::Accepted;
    // A 200 whose transfer the host closed part way through is Transient rather than Accepted, so
    // it is retried.
    QTest::newRow("200 cut off") << 200 << E::RemoteHostClosedError << ZvReplyOutcome::Transient;
    QTest::newRow("401") << 401 << E::AuthenticationRequiredError << ZvReplyOutcome::Unauthorized;
    QTest::newRow("408") << 408 << E::UnknownContentError << ZvReplyOutcome::Transient;
    QTest::newRow("429") << 429 << E::UnknownContentError << ZvReplyOutcome::Transient;
    QTest::newRow("500") << 500 << E::InternalServerError << ZvReplyOutcome::Transient;
    QTest::newRow("503") << 503 << E::ServiceUnavailableError << ZvReplyOutcome::Transient;
    QTest::newRow("400") << 400 << E::ProtocolInvalidOperationError << ZvReplyOutcome::Refused;
    QTest::newRow("403") << 403 << E::ContentAccessDenied << ZvReplyOutcome::Refused;
    QTest::newRow("404") << 404 << E::ContentNotFoundError << ZvReplyOutcome::Refused;
    // Error is NoError here, yet the outcome is Refused, so being accepted takes a 2xx status and
    // not just a clean transfer.
    QTest::newRow("302 not followed") << 302 << E::NoError << ZvReplyOutcome::Refused;
    QTest::newRow("connection refused") << 0 << E::ConnectionRefusedError << ZvReplyOutcome::Transient;
    QTest::newRow("closed without answer") << 0 << E::RemoteHostClosedError << ZvReplyOutcome::Transient;
    QTest::newRow("transfer time-out") << 0 << E::OperationCanceledError << ZvReplyOutcome::Transient;
    // A failed handshake gets an outcome of its own, TlsFailure, and not the Transient that the
    // other status-0 rows get.
    QTest::newRow("TLS handshake") << 0 << E::SslHandshakeFailedError << ZvReplyOutcome::TlsFailure;
    // An unknown protocol has no status but is Refused, so it is not retried.
    QTest::newRow("unknown protocol") << 0 << E::ProtocolUnknownError << ZvReplyOutcome::Refused;
}

void TstZvReplyOutcome::classify()
{
    QFETCH(int, status);
    QFETCH(QNetworkReply::NetworkError, error);
    QFETCH(ZvReplyOutcome, outcome);
    QCOMPARE(classifyReply(status, error), outcome);
}

QTEST_GUILESS_MAIN(TstZvReplyOutcome)
#include "tst_zvreplyoutcome.moc"
