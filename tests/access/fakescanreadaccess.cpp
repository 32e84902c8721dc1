/*
 * Fakes the scan's read interface for tests. Setters script the answers, and every request and
 * discovery is recorded under one mutex, so any thread may call. Answers are emitted either
 * synchronously or queued to the fake's own thread. Sequence numbers come from one atomic counter
 * that starts at 1000, so the first one handed out is 1001 and a returned 0 marks a refused
 * request. Outstanding reads are counted per address, raised in readProperty and lowered when
 * answered, which gives the peak figures the tests check.
 */
#include "fakescanreadaccess.h"

#include <QMetaObject>
#include <QMutexLocker>

#include <algorithm>

FakeScanReadAccess::FakeScanReadAccess(int namesPerCategory)
    : m_namesPerCategory(namesPerCategory)
{
}

void FakeScanReadAccess::setNames(const QString &serial, const QString &category,
                                  const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    // This is the same "serial:category" key that getPropertyNames looks up, so names set here
    // replace the generated ones for that pair only.
    m_names.insert(serial + QLatin1Char(':') + category, names);
}

void FakeScanReadAccess::setVariantNames(const QString &serial, const QStringList &names)
{
    QMutexLocker lock(&m_mutex);
    m_variantNames.insert(serial, names);
}

void FakeScanReadAccess::setUnsendable(const QSet<QString> &names)
{
    QMutexLocker lock(&m_mutex);
    m_unsendable = names;
}

void FakeScanReadAccess::setUndiscoverable(const QSet<QString> &addresses)
{
    QMutexLocker lock(&m_mutex);
    m_undiscoverable = addresses;
}

QString FakeScanReadAccess::valueOf(const QString &serial, const QString &name)
{
    return QStringLiteral("value of %1 %2").arg(serial, name);
}

QList<FakeScanReadAccess::Request> FakeScanReadAccess::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QStringList FakeScanReadAccess::discoveries() const
{
    QMutexLocker lock(&m_mutex);
    return m_discoveries;
}

QStringList FakeScanReadAccess::portDiscoveries() const
{
    QMutexLocker lock(&m_mutex);
    return m_portDiscoveries;
}

// Records the address even when the discovery is refused. An empty address is the broadcast and
// matches every supply; otherwise only supplies at that address reply, one queued reply each. An
// address with no supply still returns a sequence but is never answered.
quint32 FakeScanReadAccess::discover(const QString &address, bool)
{
    QMutexLocker lock(&m_mutex);
    m_discoveries.append(address);
    if (m_undiscoverable.contains(address))
        return 0;
    const quint32 sequence = nextSequence();
    for (const Supply &supply : std::as_const(m_supplies)) {
        if (!address.isEmpty() && address != supply.address)
            continue;
        // The supply is captured by value, so a later setSupplies does not change a reply already
        // queued.
        QMetaObject::invokeMethod(this, [this, sequence, supply] {
            Q_EMIT signalDiscoverReply(sequence, supply.address, supply.serial,
                                       QStringLiteral("00:00:00:00:00:00"),
                                       supply.protocolVersion, QStringLiteral("0"), QString(),
                                       QStringLiteral("name ") + supply.serial);
        }, Qt::QueuedConnection);
    }
    return sequence;
}

quint32 FakeScanReadAccess::discoverPorts(const QString &address)
{
    QMutexLocker lock(&m_mutex);
    m_portDiscoveries.append(address);
    // Recorded and numbered only; no port reply is ever emitted.
    return nextSequence();
}

quint32 FakeScanReadAccess::discoverLights(const QString &address)
{
    if (isUndiscoverable(address))
        return 0;
    const quint32 sequence = nextSequence();
    answerLights(sequence, address);
    return sequence;
}

quint32 FakeScanReadAccess::blinkScan(const QString &address, quint16, quint32)
{
    if (isUndiscoverable(address))
        return 0;
    const quint32 sequence = nextSequence();
    answerLights(sequence, address);
    return sequence;
}

bool FakeScanReadAccess::isUndiscoverable(const QString &address) const
{
    QMutexLocker lock(&m_mutex);
    return m_undiscoverable.contains(address);
}

// Each light gets one reply carrying the light count, then one complete signal follows; an address
// without a supply gets neither.
void FakeScanReadAccess::answerLights(quint32 sequence, const QString &address)
{
    QMutexLocker lock(&m_mutex);
    for (const Supply &supply : std::as_const(m_supplies)) {
        if (supply.address != address)
            continue;
        QMetaObject::invokeMethod(this, [this, sequence, supply] {
            for (const QString &light : supply.lights) {
                Q_EMIT signalDiscoverLightsReply(sequence, supply.address, 1,
                                                 quint32(supply.lights.size()), light,
                                                 QStringLiteral("light"));
            }
            Q_EMIT signalDiscoverLightsComplete(sequence, supply.address);
        }, Qt::QueuedConnection);
    }
}

quint32 FakeScanReadAccess::readProperty(const QString &address, const QString &serialNumber,
                                         const QString &propertyName)
{
    Request request{address, serialNumber, propertyName, 0};
    {
        QMutexLocker lock(&m_mutex);
        // A refused read returns before it is numbered or recorded, so it appears in neither
        // requests() nor the outstanding counts.
        if (m_unsendable.contains(propertyName))
            return 0;
        request.sequenceNumber = nextSequence();
        m_requests.append(request);
        const int outstanding = ++m_outstanding[address];
        m_maxPerAddress = std::max(m_maxPerAddress, outstanding);
        // Busy counts the addresses that still have open reads. For example, two open reads at A
        // and one at B give a per-address peak of 2 and a busy peak of 2.
        const auto busy = std::count_if(m_outstanding.cbegin(), m_outstanding.cend(),
                                        [](int count) { return count > 0; });
        m_maxAddressesBusy = std::max(m_maxAddressesBusy, int(busy));
    }
    // In Manual mode the request stays outstanding until answer() is called for it.
    if (m_readAnswer == ReadAnswer::Synchronous)
        answerRead(request);
    else if (m_readAnswer == ReadAnswer::Deferred)
        QMetaObject::invokeMethod(this, [this, request] { answerRead(request); },
                                  Qt::QueuedConnection);
    return request.sequenceNumber;
}

void FakeScanReadAccess::answer(int index)
{
    answerRead(requests().at(index));
}

void FakeScanReadAccess::answerRead(const Request &request)
{
    {
        QMutexLocker lock(&m_mutex);
        // The lock is released before the emit, so a receiver connected directly may call back
        // into the fake without blocking on the mutex.
        --m_outstanding[request.address];
    }
    Q_EMIT signalReadReply(request.sequenceNumber, request.address, request.serial, request.name,
                           QStringLiteral("0"), valueOf(request.serial, request.name));
}

QStringList FakeScanReadAccess::getPropertyNames(const QString &serialNumber,
                                                 const QString &category, int)
{
    QMutexLocker lock(&m_mutex);
    // For example, serial S1, category c and the default count of 2 give S1:c:1 and S1:c:2; a
    // count of 0 gives an empty list.
    const QString key = serialNumber + QLatin1Char(':') + category;
    if (m_names.contains(key))
        return m_names.value(key);
    QStringList names;
    for (int n = 1; n <= m_namesPerCategory; ++n)
        names << QStringLiteral("%1:%2").arg(key).arg(n);
    return names;
}

QStringList FakeScanReadAccess::getVariantPropertyNames(const QString &serialNumber,
                                                        const QString &, int)
{
    QMutexLocker lock(&m_mutex);
    // Keyed by serial alone: the product code and list id are ignored, and the model-id lookup
    // below reads the same table.
    return m_variantNames.value(serialNumber);
}

QStringList FakeScanReadAccess::getModelIdPropertyNames(const QString &serialNumber,
                                                        const QString &, int)
{
    QMutexLocker lock(&m_mutex);
    return m_variantNames.value(serialNumber);
}
