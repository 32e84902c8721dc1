#pragma once

#include "zvdevicerecord.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>

class DeviceDictionary;
class PropertyMapper;
struct XmlNode;

// Reads a lighting map file as the desktop program saves it and publishes one
// OFFLINE JSON record per supply and per fixture in it. The file is read in
// one pass, each element's record built as the element is read; the records
// are published once the whole file proved to be a well-formed map. The reader is
// table-driven: the element table names the top-level elements it knows ("c"
// a supply, "l" a light), and one handler table per kind names the child
// elements it reads and the handler that fills the record from each.
//
// A light finds its supply's address by the supply's serial text or by its
// uid ("s"), whichever the light's "c" names, so only supplies read before
// the light count. A light's 0-based "ch" is shown as its 1-based
// "DMX Address" unless the light's own properties carry the address.
class ZvMapProcessor : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(ZvMapProcessor)

public:
    // What the handlers share while one map is read.
    struct ReadState
    {
        // Supply serial text (as written) -> address, never cleared.
        QMap<QString, QString> supplyAddresses;
        // Supply uid text -> address; used only to find a light's supply.
        QMap<QString, QString> supplyUidAddresses;
        // The element being read: its "s" and "ch" texts, when present.
        QString uid;
        QString channel;
        bool hasChannel = false;
        // Property name -> what the property map says of it (description,
        // type, category, access, valid values), looked up once per name.
        // The property map is loaded once and never changes, so the entries
        // stay true for every map this processor reads.
        QHash<QString, ZvDeviceProperty> propertyMapDetails;
    };
    using Handler = void (*)(ZvMapProcessor &processor, const XmlNode &child, ZvDeviceRecord &record,
                             ReadState &state);
    using HandlerTable = QHash<QString, Handler>;

    ZvMapProcessor();
    ~ZvMapProcessor() override;

    // How "vs" is split (discover-supplies' --translate).
    void setTranslate(const QString &translate) { m_translate = translate; }

    // Opens, parses and reads one map file. True when the file was read to
    // its end; false when it cannot be opened or parsed or is not a map, with
    // the reason in errorString().
    bool processMap(const QString &fileName);
    // Display names, descriptions, kinds, categories, access codes and valid
    // values from the property map and the device's own description.
    void fillPropertyDetails(ZvDeviceRecord &record, ReadState &state) const;
    void copyPropertyMapDetails(ZvDeviceProperty &property, ReadState &state) const;

    QString errorString() const { return m_errorString; }
    // "vs" split as discover-supplies splits a version string.
    QList<ZvDeviceProperty> versionProperties(const QString &versionString) const;

    // The decimal offset text plus one (the 0-based offset shown 1-based);
    // any text that is not a decimal from 0 to 2147483646 is returned as is.
    static QString oneBasedAddressText(const QString &offsetText);
    // A light's "sn" text (decimal) as the record's serial text, the device
    // type decided by the supplies read so far.
    QString fixtureSerialText(const QString &decimalText, const QMap<QString, QString> &supplyAddresses) const;

Q_SIGNALS:
    void started(bool status);
    void finished(bool status);
    void publish(const QString &dev);

private:
    bool fail(const QString &reason);
    // The record of one child node of the map element, as JSON text; empty
    // when the node describes no device with a serial and an address.
    QString readElement(const XmlNode &element, ReadState &state);
    void finishElement(ZvDeviceRecord &record, ReadState &state) const;

    QHash<QString, const HandlerTable *> m_elementTable;
    HandlerTable m_supplyHandlers;
    HandlerTable m_fixtureHandlers;
    QHash<QString, QString> m_recordTypes;
    PropertyMapper *m_propertyMapper = nullptr;
    DeviceDictionary *m_deviceDictionary = nullptr;
    ReadState m_state;
    QString m_translate;
    QString m_errorString;
};
