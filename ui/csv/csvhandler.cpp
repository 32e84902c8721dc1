#include "csvhandler.h"

#include "csvformat.h"
#include "csvlog.h"
#include "csvvalidator.h"
#include "datasupply.h"
#include "deviceclock.h"
#include "light.h"
#include "mapmodel.h"
#include "prompter.h"
#include "vyrexidentifier.h"
#include "wholefilewriter.h"

#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

const QString kExportText = QStringLiteral("Exporting to CSV file...");
const QString kExportSelectedText = QStringLiteral("Exporting Selected to CSV file...");
const QString kProfileText = QStringLiteral("Creating profile...");
const QString kImportText = QStringLiteral("Importing CSV file...");
const QString kImportErrorsTitle = QStringLiteral("Import Errors");
const QString kInvalidHeaderText = QStringLiteral("Invalid format or invalid headers");
const QString kUnreadableText = QStringLiteral("Unable to read %1.");
const QString kProceedText = QStringLiteral("Some rows contain invalid values or are for devices not present in the "
                                            "device tree.  Proceed to import valid rows?");
const QString kReportHead = QStringLiteral("Following errors occured : \n");
const QString kReportRow = QStringLiteral("\nRow : %1 - ");
const QString kCompleteTitle = QStringLiteral("Import Complete");
const QString kCompleteText = QStringLiteral("Import Process Complete");
const QString kFailedWritesText = QStringLiteral("%1 writes failed");
const QString kFailedHead = QStringLiteral("Following writes failed : \n");
const QString kFailedRow = QStringLiteral("\nDevice : %1 - %2 - %3");
const QString kReasonSuffix = QStringLiteral(" - %1");
const QString kNameChange = QStringLiteral("Name");
const QString kAddressChange = QStringLiteral("IP Address");
constexpr int kImportSteps = 3;
constexpr int kWholeSupply = -1;
constexpr int kFirstChannel = 0;
constexpr int kLastChannel = 511;

// The 1-based DMX address of a light, or 0 when it has no programmed channel
// (-1, 999 or anything else outside the universe).
int dmxAddressOf(const Light *light)
{
    const int channel = light->getChannel();
    return channel >= kFirstChannel && channel <= kLastChannel ? channel + 1 : 0;
}

// Why nothing is sent to a device at `address`, or an empty text when its
// writes go out: the network layer reaches devices only on the current
// network, and only while it is connected; the import never switches
// networks itself.
QString notSentReason(const VyrexWriteInterface *writeInterface, const QString &address)
{
    if (!writeInterface)
        return {};
    switch (writeInterface->reachOf(address)) {
    case DeviceTransport::Reach::CurrentNetwork:
        return {};
    case DeviceTransport::Reach::CurrentNetworkDown:
        return CsvHandler::kNotConnectedReason;
    case DeviceTransport::Reach::OtherNetwork:
        return CsvHandler::kOtherNetworkReason;
    case DeviceTransport::Reach::NoNetwork:
        break;
    }
    return CsvHandler::kNoNetworkReason;
}

// Whether a name read from a file is the model's name: the file's fields
// are read with their blanks and line breaks collapsed, so the model's name
// is compared in that form too (an exported file read back renames nothing).
bool sameName(const QString &read, const QString &current, Qt::CaseSensitivity sensitivity)
{
    return read.compare(current.simplified(), sensitivity) == 0;
}

// A device as the user finds it in the tree and the file: its name, when it
// has one, and its serial number.
QString deviceLabel(const QString &name, quint64 serial)
{
    const QString serialText = serialNumberToString(serial);
    const QString shown = name.simplified();
    return shown.isEmpty() ? serialText : QStringLiteral("%1 (%2)").arg(shown, serialText);
}

} // namespace

CsvHandler::CsvHandler(MapModel *model, VyrexWriteInterface *writeInterface)
    : m_model(model)
    , m_writeInterface(writeInterface)
    , m_validator(new CsvValidator(model, this))
{
    Q_ASSERT(model);
    connect(m_validator, &CsvValidator::validLight, this, &CsvHandler::handleValidLight);
    connect(m_validator, &CsvValidator::validDataSupply, this, &CsvHandler::handleValidDataSupply);
    connect(m_validator, &CsvValidator::invalidEntry, this, &CsvHandler::handleInvalidEntry);
}

CsvHandler::~CsvHandler()
{
    clearQueues();
}

// ------------------------------------------------------------------ exports

QList<DataSupply *> CsvHandler::suppliesInOrder() const
{
    const QHash<quint64, DataSupply *> table = m_model->getDataSupplies();
    QList<quint64> uids = table.keys();
    std::sort(uids.begin(), uids.end());
    QList<DataSupply *> supplies;
    for (const quint64 uid : std::as_const(uids)) {
        if (DataSupply *supply = table.value(uid))
            supplies.append(supply);
    }
    return supplies;
}

// Opens the file (nothing happens when it cannot be), then writes the header
// and each supply's lines, one progress step per supply. Any write error
// after opening fails the export and leaves an existing file unchanged
// (WholeFileWriter).
bool CsvHandler::writeFile(const QString &fileName, const QString &header, const QString &progressText,
                           const SupplyLines &linesOf)
{
    WholeFileWriter file(fileName);
    if (!file.open()) {
        qCWarning(lcCsv).noquote() << QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QList<DataSupply *> supplies = suppliesInOrder();
    const int total = int(supplies.size());
    Q_EMIT progressStarted(0, total, progressText);
    const QByteArray lineEnd(CsvFormat::kLineEnd);
    bool written = file.write(header.toUtf8() + lineEnd);
    QString text;
    for (int i = 0; i < total && written; ++i) {
        text.clear();
        linesOf(supplies.at(i), text);
        written = file.write(text.toUtf8());
        Q_EMIT progressUpdated(i + 1);
    }
    if (!file.commit()) {
        qCWarning(lcCsv).noquote() << QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
        return false;
    }
    Q_EMIT progressUpdated(total);
    return true;
}

void CsvHandler::deviceLines(DataSupply *supply, QString &text, bool skipNodeFixtures,
                             const std::function<bool(quint64)> &selected, bool wholeSupply) const
{
    const QString ip = supply->getIpAddress();
    if (wholeSupply)
        CsvFormat::appendLine(text, {ip, QString(), supply->getName(), supply->getSerialNumberText(), QString()});
    if (supply->allPortsType3())
        return;
    for (const quint64 uid : supply->getLightUids()) {
        const Light *light = m_model->getLight(uid);
        if (!light || !light->hasNoNodeId() || !(wholeSupply || selected(uid)))
            continue;
        if (skipNodeFixtures && light->getName().contains(kNodeFixtureName))
            continue;
        const int address = std::max(1, dmxAddressOf(light));
        CsvFormat::appendLine(text, {ip, QString(), light->getName(), serialNumberToString(light->getSerialNumber()),
                                     QString::number(address)});
    }
}

void CsvHandler::profileLines(DataSupply *supply, QString &text) const
{
    const QString ip = supply->getIpAddress();
    if (supply->allPortsType3()) {
        for (int i = 0; i < supply->getPortCount(); ++i) {
            const quint8 port = supply->getPortNumber(i);
            const int count = supply->getLightCountOnPort(port);
            if (count <= 0)
                continue;
            CsvFormat::appendLine(text, {ip, supply->getName(), serialNumberToCompactString(supply->getSerialNumber()),
                                         QString::number(supply->getDmxAddress()), QString::number(port),
                                         QString::number(count)});
        }
        return;
    }
    for (const quint64 uid : supply->getLightUids()) {
        const Light *light = m_model->getLight(uid);
        if (!light || !light->hasNoNodeId())
            continue;
        CsvFormat::appendLine(text, {ip, light->getName(), serialNumberToCompactString(light->getSerialNumber()),
                                     QString::number(dmxAddressOf(light)), QString::number(light->getPortNumber() + 1),
                                     QString()});
    }
}

bool CsvHandler::exportCsv(QString fileName)
{
    const auto none = [](quint64) { return false; };
    return writeFile(fileName, kDeviceHeader, kExportText, [this, &none](DataSupply *supply, QString &text) {
        deviceLines(supply, text, true, none, true);
    });
}

// Only whole supplies (port -1) and single fixtures are exported; a chosen
// port selects nothing.
bool CsvHandler::exportSelectedCsv(QString fileName, QList<quint64> lights,
                                   QList<std::pair<quint64, int>> supplies, QStringList interfaces)
{
    Q_UNUSED(interfaces)
    const QSet<quint64> lightUids(lights.cbegin(), lights.cend());
    QSet<quint64> wholeSupplies;
    for (const auto &[uid, port] : std::as_const(supplies)) {
        if (port == kWholeSupply)
            wholeSupplies.insert(uid);
    }
    const auto selected = [&lightUids](quint64 uid) { return lightUids.contains(uid); };
    return writeFile(fileName, kDeviceHeader, kExportSelectedText,
                     [this, &selected, &wholeSupplies](DataSupply *supply, QString &text) {
                         deviceLines(supply, text, false, selected, wholeSupplies.contains(supply->getUid()));
                     });
}

bool CsvHandler::exportLightingProfile(QString fileName)
{
    return writeFile(fileName, kProfileHeader, kProfileText,
                     [this](DataSupply *supply, QString &text) { profileLines(supply, text); });
}

// ------------------------------------------------------------------ import

QWidget *CsvHandler::dialogParent() const
{
    return qobject_cast<QWidget *>(parent());
}

bool CsvHandler::importCsv(QString fileName)
{
    if (m_importing) {
        qCWarning(lcCsv) << "An import is already running";
        return false;
    }
    m_importing = true;
    const QPointer<CsvHandler> self(this);
    const auto finish = qScopeGuard([self] {
        if (self) {
            self->clearQueues();
            self->m_importing = false;
        }
    });
    m_lineErrors.clear();
    m_failedWrites.clear();
    m_notSentWrites = 0;
    if (!m_model || !readRecords(fileName))
        return false;
    // The question's event loop runs: the model is checked again after it.
    if (!m_lineErrors.isEmpty() && (!askToProceed() || !self || !m_model))
        return false;
    applyModelChanges();
    if (!writeAll() || !self)
        return false;
    showResult();
    return m_failedWrites.isEmpty();
}

// The writes in their order, with a wait cursor while they run; false when
// the handler or the model went away meanwhile.
bool CsvHandler::writeAll()
{
    const QPointer<CsvHandler> self(this);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto cursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    Q_EMIT progressStarted(0, kImportSteps, kImportText);
    if (!writeFixtureProperties() || !self)
        return false;
    Q_EMIT progressUpdated(1);
    if (!writeSupplyNames() || !self)
        return false;
    Q_EMIT progressUpdated(2);
    if (!writeSupplyAddresses() || !self)
        return false;
    Q_EMIT progressUpdated(kImportSteps);
    return true;
}

// Reads the file and passes its header and lines to the validator; false,
// with a message, when the file cannot be read or its header is refused.
bool CsvHandler::readRecords(const QString &fileName)
{
    QFile file(fileName);
    QByteArray bytes;
    const bool readable = file.open(QIODevice::ReadOnly) && file.size() <= kMaxImportBytes;
    if (readable)
        bytes = file.readAll();
    if (!readable || file.error() != QFileDevice::NoError) {
        qCWarning(lcCsv).noquote() << QStringLiteral("Cannot read %1: %2").arg(fileName, file.errorString());
        Prompt::warning(dialogParent(), kImportErrorsTitle, kUnreadableText.arg(fileName));
        return false;
    }
    const QList<CsvFormat::Record> records = CsvFormat::splitRecords(bytes);
    if (records.isEmpty())
        return true;
    if (!m_validator->validateHeader(records.first().text)) {
        Prompt::warning(dialogParent(), kImportErrorsTitle, kInvalidHeaderText);
        return false;
    }
    for (qsizetype i = 1; i < records.size(); ++i)
        m_validator->validateRow(records.at(i).text, records.at(i).line);
    return true;
}

QString CsvHandler::errorReport() const
{
    QString report = kReportHead;
    for (auto it = m_lineErrors.cbegin(); it != m_lineErrors.cend(); ++it) {
        QString row = kReportRow.arg(it.key());
        for (const QString &error : it.value())
            row += QLatin1Char(' ') + error + QLatin1Char(',');
        row.chop(1);
        report += row;
    }
    return report;
}

bool CsvHandler::askToProceed()
{
    PromptMessage message;
    message.icon = QMessageBox::Warning;
    message.title = kImportErrorsTitle;
    message.text = kProceedText;
    message.detailedText = errorReport();
    message.buttons = QMessageBox::Yes | QMessageBox::No;
    return Prompter::current()->message(dialogParent(), message).button == QMessageBox::Yes;
}

void CsvHandler::handleInvalidEntry(quint32 row, QList<QString> errors)
{
    m_lineErrors[row] += errors;
}

// Appends each property of the parsed fixture whose value differs from the
// one the fixture will have by then: its last queued value, else its own.
// A fixture with nothing to write gets no queue entry at all.
void CsvHandler::queueProperties(quint64 uid, const Light &parsed, const Light *current)
{
    const QList<CsvEntry> *queued = m_lightChanges.find(uid);
    QList<CsvEntry> added;
    const auto lastQueued = [queued](const QString &name) -> const CsvEntry * {
        if (!queued)
            return nullptr;
        const auto it = std::find_if(queued->crbegin(), queued->crend(),
                                     [&name](const CsvEntry &e) { return e.name == name; });
        return it == queued->crend() ? nullptr : &*it;
    };
    for (const QString &name : parsed.getPropertyNames()) {
        const QString text = parsed.getProperty(name);
        const CsvEntry *last = lastQueued(name);
        const bool same = last ? QString::number(last->value) == text
                               : current && current->hasProperty(name) && current->getProperty(name) == text;
        if (!same)
            added.append({name, text.toUInt()});
    }
    if (!added.isEmpty())
        m_lightChanges[uid] += added;
}

// Nothing enters the model here: renames and new fixtures wait until the
// user agreed to the import.
void CsvHandler::handleValidLight(Light *parsed, QString ip)
{
    if (!parsed)
        return;
    std::unique_ptr<Light> owned(parsed);
    const quint64 uid = parsed->getUid();
    if (const NewLight *added = m_newLights.find(uid)) {
        if (!parsed->getName().isEmpty())
            added->light->setName(parsed->getName());
        m_lightLabels.insert(uid, deviceLabel(added->light->getName(), uid));
        queueProperties(uid, *parsed, nullptr);
        return;
    }
    if (const Light *current = m_model->getLight(uid)) {
        if (!parsed->getName().isEmpty())
            m_lightRenames[uid] = parsed->getName();
        const QString *renamed = m_lightRenames.find(uid);
        m_lightLabels.insert(uid, deviceLabel(renamed ? *renamed : current->getName(), uid));
        queueProperties(uid, *parsed, current);
        return;
    }
    const DataSupply *supply = m_validator->findSupplyByIp(ip);
    if (!supply) {
        qCWarning(lcCsv).noquote() << QStringLiteral("No supply %1 for fixture %2").arg(ip, serialNumberToString(uid));
        return;
    }
    m_lightLabels.insert(uid, deviceLabel(parsed->getName(), uid));
    queueProperties(uid, *parsed, nullptr);
    m_newLights[uid] = {owned.release(), supply->getUid()};
}

// A later line replaces an earlier change; a line that gives the model's own
// value (letter case aside) drops it.
void CsvHandler::handleValidDataSupply(DataSupply *parsed, QString newIp)
{
    if (!parsed)
        return;
    const std::unique_ptr<DataSupply> owned(parsed);
    const DataSupply *supply = m_validator->findSupplyByIp(parsed->getIpAddress());
    if (!supply) {
        // Validation names only supplies of the model; nothing to add.
        qCWarning(lcCsv).noquote() << QStringLiteral("No supply %1").arg(parsed->getIpAddress());
        return;
    }
    const quint64 uid = supply->getUid();
    m_supplyLabels.insert(uid, deviceLabel(supply->getName(), supply->getSerialNumber()));
    if (!newIp.isEmpty()) {
        if (newIp.compare(supply->getIpAddress(), Qt::CaseInsensitive) != 0)
            m_addressChanges[uid] = newIp;
        else
            m_addressChanges.remove(uid);
    }
    const QString name = parsed->getName();
    if (!name.isEmpty()) {
        if (!sameName(name, supply->getName(), Qt::CaseInsensitive))
            m_nameChanges[uid] = name;
        else
            m_nameChanges.remove(uid);
    }
}

// The user agreed: renamed fixtures take their names, new fixtures join the
// model under their supply (unless it or the uid changed meanwhile).
void CsvHandler::applyModelChanges()
{
    for (const quint64 uid : m_lightRenames.order()) {
        Light *light = m_model->getLight(uid);
        const QString name = m_lightRenames.value(uid);
        if (light && !sameName(name, light->getName(), Qt::CaseSensitive))
            light->setName(name);
    }
    for (const quint64 uid : m_newLights.order()) {
        NewLight added = m_newLights.value(uid);
        m_newLights[uid].light = nullptr;
        std::unique_ptr<Light> light(added.light);
        DataSupply *supply = m_model->getDataSupply(added.supplyUid);
        if (!supply || m_model->getLight(uid)) {
            qCWarning(lcCsv).noquote() << QStringLiteral("Fixture %1 not added").arg(serialNumberToString(uid));
            if (const QList<CsvEntry> *dropped = m_lightChanges.find(uid)) {
                for (const CsvEntry &entry : *dropped)
                    noteFailedWrite(m_lightLabels.value(uid), entry.name, QString::number(entry.value));
            }
            m_lightChanges.remove(uid);
            continue;
        }
        // The file's values are queued: each is stored only once it was
        // written, as for a fixture the model held already.
        auto joining = std::make_unique<Light>();
        joining->setSerialNumber(light->getSerialNumber());
        joining->setUid(uid);
        joining->setName(light->getName());
        joining->setDataSupplyUid(added.supplyUid);
        supply->addLight(uid);
        if (!m_model->addLight(joining.get()))
            supply->removeLight(uid);
        else
            joining.release();
    }
    m_newLights.clear();
}

// Waits on the write interface's clock, running the event loop; false when
// this handler was destroyed meanwhile.
bool CsvHandler::wait(int milliseconds)
{
    const QPointer<CsvHandler> self(this);
    DeviceClock *clock = m_writeInterface ? m_writeInterface->clock() : DeviceClock::system();
    clock->wait(milliseconds, [&self] { return self.isNull(); });
    return !self.isNull() && m_model;
}

bool CsvHandler::writeFixtureProperties()
{
    const QList<quint64> order = m_lightChanges.order();
    for (const quint64 uid : order) {
        const QList<CsvEntry> entries = m_lightChanges.value(uid);
        for (const CsvEntry &entry : entries) {
            // Found again before each write: the event loop ran meanwhile.
            Light *light = m_model->getLight(uid);
            DataSupply *supply = light ? m_model->getDataSupply(light->getDataSupplyUid()) : nullptr;
            const QString value = QString::number(entry.value);
            const QString reason = supply ? notSentReason(m_writeInterface, supply->getIpAddress()) : QString();
            if (!supply || !m_writeInterface || !reason.isEmpty()
                || !m_writeInterface->writeProperty(supply->getIpAddress(), light->getSerialNumberText(), entry.name,
                                                    value)) {
                noteFailedWrite(light ? deviceLabel(light->getName(), light->getSerialNumber())
                                      : m_lightLabels.value(uid),
                                entry.name, value, reason);
                continue;
            }
            if (!wait(kPropertyWriteWaitMs))
                return false;
            if (Light *written = m_model->getLight(uid))
                written->setProperty(entry.name, value);
        }
    }
    return true;
}

bool CsvHandler::writeSupplyNames()
{
    const QList<quint64> order = m_nameChanges.order();
    for (const quint64 uid : order) {
        const QString name = m_nameChanges.value(uid);
        DataSupply *supply = m_model->getDataSupply(uid);
        const QString reason = supply ? notSentReason(m_writeInterface, supply->getIpAddress()) : QString();
        if (!supply || !m_writeInterface || !reason.isEmpty()
            || m_writeInterface->setIdString(supply->getIpAddress(), name) == 0) {
            noteFailedWrite(supplyLabel(uid), kNameChange, name, reason);
            continue;
        }
        if (!wait(kNameWriteWaitMs))
            return false;
        if (DataSupply *written = m_model->getDataSupply(uid))
            written->setName(name);
    }
    return wait(kAfterNamesWaitMs);
}

bool CsvHandler::writeSupplyAddresses()
{
    const QList<quint64> order = m_addressChanges.order();
    for (const quint64 uid : order) {
        const QString address = m_addressChanges.value(uid);
        DataSupply *supply = m_model->getDataSupply(uid);
        const QString reason = supply ? notSentReason(m_writeInterface, supply->getIpAddress()) : QString();
        if (!supply || !m_writeInterface || !reason.isEmpty()
            || m_writeInterface->requestIpAddressChange(supply->getIpAddress(), address) == 0) {
            noteFailedWrite(supplyLabel(uid), kAddressChange, address, reason);
            continue;
        }
        if (!wait(kAddressChangeWaitMs))
            return false;
        if (DataSupply *written = m_model->getDataSupply(uid))
            written->setIpAddress(QHostAddress(address));
    }
    return true;
}

// The supply as it is now, or as it was queued when it left the model.
QString CsvHandler::supplyLabel(quint64 uid) const
{
    if (const DataSupply *supply = m_model->getDataSupply(uid))
        return deviceLabel(supply->getName(), supply->getSerialNumber());
    return m_supplyLabels.value(uid);
}

void CsvHandler::noteFailedWrite(const QString &device, const QString &change, const QString &value,
                                 const QString &notSentReason)
{
    QString row = kFailedRow.arg(device, change, value);
    if (!notSentReason.isEmpty()) {
        row += kReasonSuffix.arg(notSentReason);
        ++m_notSentWrites;
    }
    qCWarning(lcCsv).noquote() << QStringLiteral("Write failed:") << row.trimmed();
    m_failedWrites.append(row);
}

// The end box: complete, or how many writes failed with each one named in
// its details; when some were not sent for their device's network, the box
// says so under the count, and their rows give the reason.
void CsvHandler::showResult()
{
    if (m_failedWrites.isEmpty()) {
        Prompt::information(dialogParent(), kCompleteTitle, kCompleteText);
        return;
    }
    const QString text = kFailedWritesText.arg(m_failedWrites.size());
    qCWarning(lcCsv).noquote() << text;
    PromptMessage message;
    message.icon = QMessageBox::Warning;
    message.title = kImportErrorsTitle;
    message.text = text;
    message.detailedText = kFailedHead + m_failedWrites.join(QString());
    if (m_notSentWrites > 0)
        message.informativeText = kNotSentText.arg(m_notSentWrites);
    message.buttons = QMessageBox::Ok;
    Prompter::current()->message(dialogParent(), message);
}

void CsvHandler::clearQueues()
{
    for (const quint64 uid : m_newLights.order())
        delete m_newLights.value(uid).light;
    m_newLights.clear();
    m_lightChanges.clear();
    m_lightRenames.clear();
    m_addressChanges.clear();
    m_nameChanges.clear();
    m_lightLabels.clear();
    m_supplyLabels.clear();
}
