#pragma once

#include <QNetworkReply>

// What a reply of the asset service means for the request that got it.
//
//   Accepted      2xx: the records are stored.
//   Unauthorized  401: the bearer token is missing or stale; get a new one.
//   Transient     no answer (connection refused or closed, time-out), 408,
//                 429 or 5xx: the same request may succeed later.
//   Refused       any other answer (3xx, 4xx): sending it again will not help.
//   TlsFailure    the service's certificate was not accepted (or the
//                 handshake failed): never retried, nothing is sent.
enum class ZvReplyOutcome { Accepted, Unauthorized, Transient, Refused, TlsFailure };

ZvReplyOutcome classifyReply(int httpStatus, QNetworkReply::NetworkError error);
