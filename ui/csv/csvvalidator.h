#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class DataSupply;
class DeviceDictionary;
class Light;
class MapModel;
class PropertyMapper;

// Checks an imported device CSV line by line against the installation and
// the device dictionary. validateHeader records the file's columns (any of
// "serial_number", "nvu_ip", "new_nvu_ip", "name", "dmx_address", in any
// order, case and spacing); validateRow splits one line into them, checks
// the identity columns and the numeric property columns, and emits exactly
// one of: a new fixture or supply carrying the line's values (the receiver
// owns it), or the line number with its error texts. GUI thread only.
class CsvValidator : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY(CsvValidator)

public:
    enum ErrorCode {
        NO_ERROR = 0,
        INVALID_IP_ADDRESS = 1,
        INVALID_NEW_IP_ADDRESS = 2,
        INVALID_SERIAL_NUMBER = 3,
        INVALID_NAME = 4,
        INVALID_PROPERTY = 5,
        INVALID_PROPERTY_VALUE = 6,
        DUPLICATE_IP_ADDRESS = 7,
        MISSING_SERIAL_NUMBER = 8,
        MISSING_IP_ADDRESS = 9,
        MISSING_TYPE = 10,
        NEW_IP_FOR_FIXTURE = 11,
        NONEXISTENT_IP_ADDRESS = 12,
        NOT_ENOUGH_INFORMATION = 13
    };
    Q_ENUM(ErrorCode)

    // Column names as the header gives them (compared in lower case).
    static inline const QString kSerialColumn = QStringLiteral("serial_number");
    static inline const QString kIpColumn = QStringLiteral("nvu_ip");
    static inline const QString kNewIpColumn = QStringLiteral("new_nvu_ip");
    static inline const QString kNameColumn = QStringLiteral("name");
    static inline const QString kDmxColumn = QStringLiteral("dmx_address");

    explicit CsvValidator(MapModel *model, QObject *parent = nullptr);

    // Records the header's columns; false when a part is empty or names no
    // known column. An empty line is taken, with no columns.
    bool validateHeader(const QString &line);
    // Checks one data line (row: its 1-based line number in the file).
    void validateRow(const QString &line, int row);

    QString errorText(int code) const { return m_errorTexts.value(code); }
    QStringList columns() const { return m_columns; }

    // The first unicast supply whose address text is exactly `ip`, as
    // MapModel::findDataSupplyByIp answers, through an index of the
    // supplies' addresses built at each header (checked before use).
    DataSupply *findSupplyByIp(const QString &ip) const;

    // Whether the text is a dotted IPv4 address other than 0.0.0.0.
    static bool isValidIpAddress(const QString &text);

Q_SIGNALS:
    void validLight(Light *light, QString ip);
    void validDataSupply(DataSupply *supply, QString newIp);
    void invalidEntry(quint32 row, QList<QString> errors);

private:
    // What the property checks found for one numeric column: the range in
    // the device's form (its values table) and as the user sees it.
    struct PropertyMatch
    {
        QString token;
        bool exists = false;
        bool ranged = false;
        qlonglong minimum = 0;
        qlonglong maximum = 0;
        qlonglong shownMinimum = 0;
        qlonglong shownMaximum = 0;
    };

    void readFields(const QStringList &parts);
    QStringList checkDeviceFields() const;
    QStringList checkPropertyFields();
    PropertyMatch matchProperty(quint64 serial, const QString &name);
    void readRange(PropertyMatch &match) const;
    qlonglong shownBound(const QString &token, qlonglong bound) const;
    bool isFixtureLine(quint64 serial) const;
    void emitDevice();
    void createDataSupply(quint64 serial);
    void createLight(quint64 serial);
    void rebuildSupplyIndex();
    QString withValue(ErrorCode code, const QString &value) const;

    DeviceDictionary *m_dictionary;
    PropertyMapper *m_propertyMapper;
    MapModel *m_model;
    QStringList m_columns;
    QHash<QString, QString> m_textFields;
    QHash<QString, qlonglong> m_numericFields;
    // Numeric columns whose text is no number, with that text.
    QHash<QString, QString> m_unreadFields;
    QHash<int, QString> m_errorTexts;
    // The property each numeric column names, found by the checks.
    QHash<QString, QString> m_fieldTokens;
    // Property look-ups by description and column name: many devices share
    // one description.
    QHash<QString, PropertyMatch> m_matchCache;
    mutable QHash<QString, quint64> m_supplyUidByIp;
    // New addresses that valid lines of this file give, each with the
    // address of the supply that moves to it.
    QHash<QString, QString> m_claimedAddresses;
};
