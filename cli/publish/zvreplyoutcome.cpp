/*
 * Maps an HTTP status and a Qt network error to one of five outcomes, checking them in a fixed
 * order. A TLS handshake failure comes first, then 401, then replies that have no usable answer,
 * then success, then the statuses worth retrying. Whatever is left is Refused.
 */
#include "zvreplyoutcome.h"

namespace {

constexpr int kStatusUnauthorized = 401;
constexpr int kStatusRequestTimeout = 408;
constexpr int kStatusTooManyRequests = 429;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

bool isServerError(int status)
{
    return status >= 500 && status < 600;
}

// Errors without an HTTP answer that another attempt may not meet again.
bool isTransientNetworkError(QNetworkReply::NetworkError error)
{
    // Every listed error makes a reply without a usable answer Transient; any other error code,
    // for example a protocol error, makes it Refused.
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError: // the transfer time-out ends a request this way
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ServiceUnavailableError:
    case QNetworkReply::InternalServerError:
    case QNetworkReply::UnknownServerError:
        return true;
    default:
        return false;
    }
}

} // namespace

ZvReplyOutcome classifyReply(int httpStatus, QNetworkReply::NetworkError error)
{
    if (error == QNetworkReply::SslHandshakeFailedError)
        return ZvReplyOutcome::TlsFailure;
    // This is checked before the error code, so a 401 is Unauthorized whatever error the reply
    // also carries.
    if (httpStatus == kStatusUnauthorized)
        return ZvReplyOutcome::Unauthorized;
    // No answer at all, or an answer cut off by the transport.
    if (httpStatus == 0 || (isSuccess(httpStatus) && error != QNetworkReply::NoError))
        return isTransientNetworkError(error) ? ZvReplyOutcome::Transient : ZvReplyOutcome::Refused;
    // A 2xx status reaches this line only with NoError. For example, 200 with
    // RemoteHostClosedError was already classified above as Transient.
    if (isSuccess(httpStatus))
        return ZvReplyOutcome::Accepted;
    // 408, 429 and 500 to 599 are retried. A 3xx (which is not followed), 400, 403 or 404 falls
    // through to Refused.
    if (httpStatus == kStatusRequestTimeout || httpStatus == kStatusTooManyRequests || isServerError(httpStatus))
        return ZvReplyOutcome::Transient;
    return ZvReplyOutcome::Refused;
}
