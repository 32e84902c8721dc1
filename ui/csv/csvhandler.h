#pragma once

#include "vyrexwriteinterface.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

class CsvValidator;
class DataSupply;
class Light;
class MapModel;
class QWidget;

// One queued property change of a fixture: the property's display name and
// the value to write.
struct CsvEntry
{
    QString name;
    quint32 value = 0;
};

// Changes queued per device uid, walked in the order the devices were first
// queued (the file's order).
template<typename T>
class CsvQueue
{
public:
    T &operator[](quint64 uid)
    {
        if (!m_values.contains(uid))
            m_order.append(uid);
        return m_values[uid];
    }
    const T *find(quint64 uid) const
    {
        const auto it = m_values.constFind(uid);
        return it == m_values.constEnd() ? nullptr : &it.value();
    }
    void remove(quint64 uid)
    {
        if (m_values.remove(uid))
            m_order.removeOne(uid);
    }
    const QList<quint64> &order() const { return m_order; }
    T value(quint64 uid) const { return m_values.value(uid); }
    bool isEmpty() const { return m_order.isEmpty(); }
    void clear()
    {
        m_order.clear();
        m_values.clear();
    }

private:
    QList<quint64> m_order;
    QHash<quint64, T> m_values;
};

// The one CSV exchange object of the desktop program, made by the main
// window for its map model.
//
// Exports: the device CSV of every supply and its fixtures, the device CSV
// of the device-tree selection, and the lighting profile (per supply, where
// each fixture or node group sits on the universe). Each file is written to
// a temporary file and renamed into place, so a failed write returns false
// and leaves an older file whole. Supplies go in ascending uid order,
// fixtures in their supply's list order.
//
// Import of a device CSV:
//   1. every line is checked (CsvValidator); valid lines queue changes, in
//      file order, without touching the model yet;
//   2. invalid lines are listed and the user asked whether to go on; No
//      leaves model and devices as they were;
//   3. renames and new fixtures enter the model (a new fixture without the
//      file's values: like every value, each is stored once written);
//   4. fixture properties are written, each successful write followed by
//      1000 ms before the model takes the value; then supply names, 700 ms
//      after each; then 1000 ms; then IP changes, 200 ms after each.
// Waits run on the write interface's clock with the event loop running, so
// the window keeps painting (its modal progress dialog holds the input).
// Every queued write finds its fixture and supply again by uid first, and
// is sent only when the write interface's transport reaches the supply's
// address on the current network, connected now; a write to a device of
// another network (or of none), or of a current network that is not
// connected, is not sent and counts as failed, with the reason. The end
// box says how many writes failed and, in its details, names each one's
// device, what it changed and to what, and why it was not sent where it was
// not. GUI thread only.
class CsvHandler : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CsvHandler)

public:
    // Waits of the import, in milliseconds of the clock's schedule.
    static constexpr int kPropertyWriteWaitMs = 1000;
    static constexpr int kNameWriteWaitMs = 700;
    static constexpr int kAfterNamesWaitMs = 1000;
    static constexpr int kAddressChangeWaitMs = 200;
    // A larger file is refused rather than read into memory.
    static constexpr qint64 kMaxImportBytes = 64 * 1024 * 1024;

    static inline const QString kDeviceHeader = QStringLiteral("NVU_IP, New_NVU_IP, Name, Serial_Number, Dmx_Address");
    static inline const QString kProfileHeader =
        QStringLiteral("# nvuIp, FixtureID, FixtureSN, DMXStartAddr, PortIdx, NodeCount");
    // Why a queued write was not sent (its row of the end box's details):
    // the network layer reaches devices only on the current network, only
    // while that network is connected, and the import never switches
    // networks itself.
    static inline const QString kOtherNetworkReason =
        QStringLiteral("not sent: the device is on another network than the current one; select that network "
                       "and import again");
    static inline const QString kNoNetworkReason =
        QStringLiteral("not sent: the device is on no network of this computer");
    static inline const QString kNotConnectedReason =
        QStringLiteral("not sent: the current network is not connected");
    // Under the end box's count when some writes were not sent for that.
    static inline const QString kNotSentText =
        QStringLiteral("%1 of them were not sent: the current network does not reach their devices. The details "
                       "give the reason for each.");
    // Fixtures of this kind stand for their node group: left out of the
    // export of all devices.
    static inline const QString kNodeFixtureName = QStringLiteral("Parvic Node");

    // The write interface is where the import's writes go (tests pass one
    // over a recording transport) and whose clock its waits run on.
    explicit CsvHandler(MapModel *model, VyrexWriteInterface *writeInterface = VyrexWriteInterface::instance());
    ~CsvHandler() override;

    bool exportCsv(QString fileName);
    bool exportSelectedCsv(QString fileName, QList<quint64> lights, QList<std::pair<quint64, int>> supplies,
                           QStringList interfaces);
    bool exportLightingProfile(QString fileName);
    bool importCsv(QString fileName);

    CsvValidator *validator() const { return m_validator; }

public Q_SLOTS:
    void handleValidLight(Light *light, QString ip);
    void handleValidDataSupply(DataSupply *supply, QString newIp);
    void handleInvalidEntry(quint32 row, QList<QString> errors);

Q_SIGNALS:
    void progressStarted(int minimum, int maximum, QString text);
    void progressUpdated(int value);
    // Declared for the main window's progress dialog; never emitted.
    void progressTextChanged(QString text);

private:
    // Appends a supply's lines, each with its line end.
    using SupplyLines = std::function<void(DataSupply *supply, QString &text)>;
    // A fixture the file adds, owned here until the model takes it.
    struct NewLight
    {
        Light *light = nullptr;
        quint64 supplyUid = 0;
    };

    QList<DataSupply *> suppliesInOrder() const;
    bool writeFile(const QString &fileName, const QString &header, const QString &progressText,
                   const SupplyLines &linesOf);
    void deviceLines(DataSupply *supply, QString &text, bool skipNodeFixtures,
                     const std::function<bool(quint64)> &selected, bool wholeSupply) const;
    void profileLines(DataSupply *supply, QString &text) const;

    QWidget *dialogParent() const;
    bool readRecords(const QString &fileName);
    bool askToProceed();
    QString errorReport() const;
    void queueProperties(quint64 uid, const Light &parsed, const Light *current);
    void applyModelChanges();
    bool writeAll();
    bool wait(int milliseconds);
    bool writeFixtureProperties();
    bool writeSupplyNames();
    bool writeSupplyAddresses();
    QString supplyLabel(quint64 uid) const;
    // notSentReason: why nothing was sent for it (empty: the write was
    // tried, or its device is gone).
    void noteFailedWrite(const QString &device, const QString &change, const QString &value,
                         const QString &notSentReason = QString());
    void showResult();
    void clearQueues();

    QPointer<MapModel> m_model;
    VyrexWriteInterface *m_writeInterface;
    CsvValidator *m_validator;
    CsvQueue<QList<CsvEntry>> m_lightChanges;
    CsvQueue<QString> m_lightRenames;
    CsvQueue<NewLight> m_newLights;
    CsvQueue<QString> m_addressChanges;
    CsvQueue<QString> m_nameChanges;
    QMap<quint32, QStringList> m_lineErrors;
    // How each queued device is named when a write to it fails, as it was
    // when queued (it may leave the model meanwhile).
    QHash<quint64, QString> m_lightLabels;
    QHash<quint64, QString> m_supplyLabels;
    // One report row per failed write, in the order they failed.
    QStringList m_failedWrites;
    // How many of them were not sent because of their device's network.
    int m_notSentWrites = 0;
    bool m_importing = false;
};
