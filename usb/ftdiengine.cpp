/*
 * Wraps a swappable FtdiDriver in one process-wide engine: the libftdi driver when built with it,
 * the null driver otherwise, or whatever setDriver installs. listDevices opens each index,
 * configures it and keeps only handles whose description classify recognises, closing the rest.
 * The per-handle wrappers refuse handle 0 and clamp byte counts, so callers can treat 0 as
 * failure.
 */
#include "ftdiengine.h"

#include "ftdidriver.h"
#include "usbconstants.h"
#include "usblog.h"
#ifdef SOLVANE_HAVE_LIBFTDI
#include "libftdidriver.h"
#endif

#include <QDebug>

using namespace UsbConstants;

namespace {

QString versionPart(quint32 version)
{
    // Three bytes, each as two uppercase hex digits, with the top byte dropped: 0x00021A05 gives
    // "02.1A.05".
    return QStringLiteral("%1.%2.%3")
        .arg((version >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((version >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(version & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

} // namespace

FTDIEngine *FTDIEngine::instance()
{
    // The lambda runs once, so the system driver is in place before the first caller sees the
    // engine.
    static FTDIEngine *engine = [] {
        auto *created = new FTDIEngine;
        created->m_driver = systemDriver();
        return created;
    }();
    return engine;
}

std::unique_ptr<FtdiDriver> FTDIEngine::systemDriver()
{
#ifdef SOLVANE_HAVE_LIBFTDI
    return std::make_unique<LibFtdiDriver>();
#else
    return std::make_unique<NullFtdiDriver>();
#endif
}

void FTDIEngine::setDriver(std::unique_ptr<FtdiDriver> driver)
{
    // A null driver restores the system one; the replaced driver is destroyed here.
    instance()->m_driver = driver ? std::move(driver) : systemDriver();
}

int FTDIEngine::classify(const QByteArray &description)
{
    const QString text = QString::fromLatin1(description);
    // Checked first, so a description matching both patterns counts as the Tessor kind.
    if (text.contains(QLatin1String("Tessor 3"), Qt::CaseInsensitive))
        return kFtdiKindTessor;
    if (text.contains(QLatin1String("DMX USB PRO"), Qt::CaseInsensitive)
        || text.contains(QLatin1String("USB Serial Converter"), Qt::CaseInsensitive))
        return kFtdiKindWidget;
    return -1;
}

bool FTDIEngine::openListed(int index, QPair<quint64, int> *entry)
{
    quint64 handle = 0;
    // A handle of 0 counts as failure even when the driver reports success.
    if (!m_driver->openByIndex(index, &handle) || handle == 0)
        return false;
    QByteArray description;
    const bool ready = m_driver->setTimeouts(handle, kFtdiListTimeoutMs, kFtdiListTimeoutMs)
        && m_driver->readDescription(handle, &description)
        && m_driver->setLatencyTimer(handle, kFtdiLatencyMs);
    const int kind = ready ? classify(description) : -1;
    // Only a device that configured fine but has an unknown description is logged; a setup failure
    // closes it silently.
    if (ready && kind < 0)
        qCDebug(lcUsb).noquote() << "Found an unknown FTDI device with id: " + QString::fromLatin1(description);
    if (kind < 0) {
        m_driver->close(handle);
        return false;
    }
    *entry = qMakePair(handle, kind);
    return true;
}

QList<QPair<quint64, int>> FTDIEngine::listDevices()
{
    QList<QPair<quint64, int>> devices;
    int count = 0;
    if (!m_driver->deviceCount(&count))
        count = 0;
    for (int index = 0; index < count; ++index) {
        QPair<quint64, int> entry;
        if (openListed(index, &entry))
            devices.append(entry);
    }
    return devices;
}

bool FTDIEngine::close(quint64 handle)
{
    return handle != 0 && m_driver->close(handle);
}

quint32 FTDIEngine::readUserArea(quint64 handle)
{
    uchar bytes[kFtdiUserAreaBytes] = {};
    int got = 0;
    // Anything short of a full kFtdiUserAreaBytes read gives 0; the first four bytes are taken low
    // byte first.
    if (handle == 0 || !m_driver->readUserArea(handle, bytes, kFtdiUserAreaBytes, &got) || got != kFtdiUserAreaBytes)
        return 0;
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

bool FTDIEngine::purge(quint64 handle)
{
    return handle != 0 && m_driver->purge(handle, kFtdiPurgeRxTx);
}

int FTDIEngine::read(quint64 handle, uchar *buffer, int count)
{
    int got = 0;
    if (handle == 0 || count <= 0 || !m_driver->read(handle, buffer, count, &got))
        return 0;
    // Clamped to 0..count, so a count above what was asked is never returned.
    return qBound(0, got, count);
}

int FTDIEngine::write(quint64 handle, const uchar *buffer, int count)
{
    int written = 0;
    if (handle == 0 || count <= 0 || !m_driver->write(handle, buffer, count, &written))
        return 0;
    return qBound(0, written, count);
}

bool FTDIEngine::setTimeouts(quint64 handle, int readMs, int writeMs)
{
    return handle != 0 && m_driver->setTimeouts(handle, readMs, writeMs);
}

QString FTDIEngine::versionText(quint64 handle)
{
    quint32 driver = 0;
    if (handle == 0 || !m_driver->driverVersion(handle, &driver))
        driver = 0;
    quint32 library = 0;
    if (!m_driver->libraryVersion(&library))
        library = 0;
    // A failed version query shows as "00.00.00" on its side of the slash.
    return versionPart(driver) + QLatin1Char('/') + versionPart(library);
}
