#include "vyrexethernettask.h"

#include "accesslog.h"
#include "clocktimer.h"
#include "propertymapper.h"
#include "readtrace.h"
#include "scanreadaccess.h"
#include "vyrexidentifier.h"

#include <QDebug>
#include <QHash>

#include <algorithm>

namespace {
const QString kDeviceInfo = QStringLiteral("Device Info");
const QString kModelId = QStringLiteral("Model ID");
} // namespace

VyrexEthernetTask::VyrexEthernetTask(ScanReadAccess *readAccess, PropertyMapper *propertyMapper,
                                     const QString &ipAddress,
                                     const QStringList &serialNumbers,
                                     const QStringList &categories, int propertyListID)
    : m_address(ipAddress)
    , m_propertyMapper(propertyMapper)
    , m_categories(categories)
    , m_propertyListId(propertyListID)
    , m_answerTimer(new ClockTimer([this] { return clock(); }, this))
    , m_readAccess(readAccess)
{
    // A child: it moves to the reader's thread with the reader.
    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &ClockTimer::timeout, this, &VyrexEthernetTask::handleAnswerTimeout);
    for (const QString &category : categories) {
        for (const QString &serial : serialNumbers) {
            const QStringList names =
                m_readAccess->getPropertyNames(serial, category, m_propertyListId);
            m_readQueue.append({serial, names, category});
            m_totalProperties += int(names.size());
        }
        if (!m_categorySet.contains(category))
            m_categorySet.append(category);
    }
    // The answers of this address arrive queued even when given in this
    // object's thread: the reader's state is only ever touched by its own
    // thread, and an answer given inside readProperty is handled after the
    // send has stored its sequence number.
    m_readAccess->addReader(m_address, this, [this](const ScanReadAccess::ReadAnswer &answer) {
        if (ReadTrace::isOn()) {
            ReadTrace::mark(answer.sequenceNumber, ReadTrace::Handled);
            m_tracedAnswer = answer.sequenceNumber;
        }
        if (answer.failed) {
            handleReadFailed(answer.sequenceNumber, answer.ipAddress, answer.serialNumber,
                             answer.propertyName, answer.propertyAddress, answer.propertyValue);
        } else {
            handleReadReply(answer.sequenceNumber, answer.ipAddress, answer.serialNumber,
                            answer.propertyName, answer.propertyAddress, answer.propertyValue);
        }
    });
}

VyrexEthernetTask::~VyrexEthernetTask()
{
    m_readAccess->removeReader(this);
}

void VyrexEthernetTask::start()
{
    if (!m_ended)
        takeNextReadList();
}

// Makes the next read list current and asks for its first property; lists
// that leave nothing to request are passed over. Ends the reader when the
// queue is empty or the reader was cancelled.
void VyrexEthernetTask::takeNextReadList()
{
    while (!m_readQueue.isEmpty() && !m_cancelled) {
        if (!m_currentSerial.isEmpty() && !queueHoldsSerial(m_currentSerial))
            Q_EMIT signalReadDeviceEnd(m_currentSerial);
        const ReadList next = m_readQueue.takeFirst();
        m_currentSerial = next.serial;
        m_currentNames = next.names;
        m_currentCategory = next.category;
        if (requestNextProperty())
            return;
    }
    finish();
}

// Reports the metrics and sends the next name of the current list. Returns
// false when the list is used up (the caller takes the next list); a request
// that cannot be sent is skipped without a log line.
bool VyrexEthernetTask::requestNextProperty()
{
    for (;;) {
        emitMetrics();
        if (m_currentNames.isEmpty())
            return false;
        m_requestAddress = m_address;
        m_requestSerial = m_currentSerial;
        m_requestPropertyName = m_currentNames.takeFirst();
        m_requestSequenceNumber = 0;
        m_requestOutstanding = false;
        if (m_paused || sendRequest())
            return true;
    }
}

bool VyrexEthernetTask::sendRequest()
{
    const qint64 tracedAt = ReadTrace::isOn() ? ReadTrace::now() : 0;
    m_requestSequenceNumber =
        m_readAccess->readProperty(m_requestAddress, m_requestSerial, m_requestPropertyName);
    if (tracedAt != 0)
        traceRequest(tracedAt);
    m_requestOutstanding = m_requestSequenceNumber != 0;
    if (m_requestOutstanding)
        m_answerTimer->start(m_readAccess->readScheduleMs(m_requestSerial, m_requestPropertyName)
                            + kAnswerMarginMs);
    return m_requestOutstanding;
}

// The request just made, and the answer that led to it.
void VyrexEthernetTask::traceRequest(qint64 madeAt)
{
    ReadTrace::markAt(m_requestSequenceNumber, ReadTrace::Requested, madeAt);
    ReadTrace::markAt(m_tracedAnswer, ReadTrace::NextRequested, madeAt);
    m_tracedAnswer = 0;
}

// The outstanding request was accepted but nothing answered it within its
// bound: it ends as a failed read and the reader goes on.
void VyrexEthernetTask::handleAnswerTimeout()
{
    if (m_ended || !m_requestOutstanding)
        return;
    Q_EMIT signalLog(readLine("[ERROR][NW-PKT] ", m_requestSequenceNumber, m_requestAddress,
                              m_requestSerial, m_requestPropertyName, QString(),
                              QStringLiteral("no answer")));
    Q_EMIT signalReadFailed(m_requestSerial, m_requestPropertyName);
    moveOn();
}

void VyrexEthernetTask::moveOn()
{
    m_answerTimer->stop();
    m_requestOutstanding = false;
    if (m_cancelled || !requestNextProperty())
        takeNextReadList();
}

void VyrexEthernetTask::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    m_answerTimer->stop();
    m_requestOutstanding = false;
    m_readAccess->removeReader(this);
    if (!m_currentSerial.isEmpty())
        Q_EMIT signalReadDeviceEnd(m_currentSerial);
    Q_EMIT signalEnd(m_address);
}

void VyrexEthernetTask::emitMetrics()
{
    int remainingProperties = int(m_currentNames.size());
    for (const ReadList &list : std::as_const(m_readQueue))
        remainingProperties += int(list.names.size());
    const int remainingDevices =
        m_categories.isEmpty() ? 0 : int(m_readQueue.size() / m_categories.size());
    Q_EMIT signalMetrics(m_address, remainingDevices, remainingProperties);
}

bool VyrexEthernetTask::queueHoldsSerial(const QString &serial) const
{
    return std::any_of(m_readQueue.cbegin(), m_readQueue.cend(),
                       [&serial](const ReadList &list) { return list.serial == serial; });
}

// The reply answers the request in hand when it carries its sequence number,
// or names the same address, serial and property (another component may
// have read the same value). Sequence number 0 marks derived values and
// never matches by number.
bool VyrexEthernetTask::isCurrentRequest(quint32 sequenceNumber, const QString &ipAddress,
                                         const QString &serialNumber,
                                         const QString &propertyName) const
{
    if (m_requestPropertyName.isEmpty())
        return false;
    if (m_requestSequenceNumber != 0 && sequenceNumber == m_requestSequenceNumber)
        return true;
    return ipAddress.compare(m_requestAddress, Qt::CaseInsensitive) == 0
           && isSameSerialNumber(serialNumber, m_requestSerial)
           && propertyName.compare(m_requestPropertyName, Qt::CaseInsensitive) == 0;
}

// A value that arrives for a property still queued for the same device (it
// belongs to several categories, or someone else read it) is not asked for
// again.
bool VyrexEthernetTask::removeFromQueue(const QString &ipAddress, const QString &serialNumber,
                                        const QString &propertyName)
{
    if (ipAddress.compare(m_requestAddress, Qt::CaseInsensitive) != 0)
        return false;
    bool removed = false;
    for (ReadList &list : m_readQueue) {
        if (isSameSerialNumber(list.serial, serialNumber) && list.names.removeOne(propertyName))
            removed = true;
    }
    return removed;
}

void VyrexEthernetTask::handleReadReply(quint32 sequenceNumber, const QString &ipAddress,
                                        const QString &serialNumber,
                                        const QString &propertyName,
                                        const QString &propertyAddress,
                                        const QString &propertyValue)
{
    if (m_ended)
        return;
    const bool current = isCurrentRequest(sequenceNumber, ipAddress, serialNumber, propertyName);
    if (current) {
        Q_EMIT signalLog(readLine("[NW-PKT] ", sequenceNumber, ipAddress, serialNumber,
                                  propertyName, propertyAddress, propertyValue));
    }
    const bool queued = removeFromQueue(ipAddress, serialNumber, propertyName);
    if (!current && !queued)
        return;
    if (propertyName == kDeviceInfo)
        extractAdditionalProperties(ipAddress, serialNumber, propertyValue);
    else if (propertyName == kModelId)
        extractAdditionalPropertiesByModelId(ipAddress, serialNumber, propertyValue);
    // Only the answer to the request in hand sends the next one, so that one
    // request at a time stays outstanding.
    if (current)
        moveOn();
}

void VyrexEthernetTask::handleReadFailed(quint32 sequenceNumber, const QString &ipAddress,
                                         const QString &serialNumber,
                                         const QString &propertyName,
                                         const QString &propertyAddress,
                                         const QString &propertyValue)
{
    if (m_ended || !isCurrentRequest(sequenceNumber, ipAddress, serialNumber, propertyName))
        return;
    Q_EMIT signalLog(readLine("[ERROR][NW-PKT] ", sequenceNumber, ipAddress, serialNumber,
                              propertyName, propertyAddress, propertyValue));
    Q_EMIT signalReadFailed(m_requestSerial, m_requestPropertyName);
    moveOn();
}

QString VyrexEthernetTask::readLine(const char *prefix, quint32 sequenceNumber,
                                    const QString &ipAddress, const QString &serialNumber,
                                    const QString &propertyName,
                                    const QString &propertyAddress,
                                    const QString &propertyValue) const
{
    return QString::fromLatin1(prefix)
           + QStringLiteral("%1, Read, %2, %3, %4: %5")
                 .arg(sequenceNumber)
                 .arg(ipAddress, serialNumber,
                      propertyName.isEmpty() ? propertyAddress : propertyName, propertyValue);
}

void VyrexEthernetTask::extractAdditionalProperties(const QString &ipAddress,
                                                    const QString &serialNumber,
                                                    const QString &value)
{
    qCInfo(lcAccess) << "[INTERNAL] Extract Additional Properties : " << ipAddress << ", " << serialNumber
            << ", " << value;
    appendExtraLists(serialNumber,
                     m_readAccess->getVariantPropertyNames(serialNumber, value, m_propertyListId));
}

void VyrexEthernetTask::extractAdditionalPropertiesByModelId(const QString &ipAddress,
                                                             const QString &serialNumber,
                                                             const QString &value)
{
    qCInfo(lcAccess) << "[INTERNAL] Extract Additional Properties by ModelID: " << ipAddress << ", "
            << serialNumber << ", " << value;
    appendExtraLists(serialNumber,
                     m_readAccess->getModelIdPropertyNames(serialNumber, value, m_propertyListId));
}

// Files the extra names under each of their categories (each category's
// names in descending order) and appends one list per category the reader
// reads; names of other categories are dropped.
void VyrexEthernetTask::appendExtraLists(const QString &serialNumber, QStringList names)
{
    std::sort(names.begin(), names.end());
    QHash<QString, QStringList> filed;
    for (const QString &name : std::as_const(names)) {
        for (const QString &category : m_propertyMapper->getCategory(name))
            filed[category].prepend(name);
    }
    for (const QString &category : std::as_const(m_categorySet))
        m_readQueue.append({serialNumber, filed.value(category), category});
}

void VyrexEthernetTask::pause(const QStringList &ipAddressList)
{
    if (ipAddressList.contains(m_address))
        m_paused = true;
}

// Sends the request held back while paused. A request still outstanding is
// not sent a second time: its answer is on its way.
void VyrexEthernetTask::resume(const QStringList &ipAddressList)
{
    if (!ipAddressList.contains(m_address))
        return;
    m_paused = false;
    if (m_ended || m_requestOutstanding || m_requestPropertyName.isEmpty())
        return;
    if (!sendRequest())
        moveOn();
}

void VyrexEthernetTask::cancel()
{
    m_cancelled = true;
    if (!m_ended)
        takeNextReadList();
}
