/*
 * Checks ZvPublishedRecord::fromJsonText. isJsonObject is true only for text that parses as a JSON
 * object. type, serial and address are taken only when they are strings and stay empty otherwise.
 * The input text is kept unchanged in every row.
 */
#include "zvpublishedrecord.h"

#include <QtTest>

class TstZvPublishedRecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fromJsonText_data();
    void fromJsonText();
};

void TstZvPublishedRecord::fromJsonText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isObject");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QString>("address");

    QTest::newRow("printed supply record")
        << "{\n    \"address\": \"10.0.0.5\",\n    \"serial\": \"00A1B2C3\",\n    \"status\": 2,\n"
           "    \"statusDescription\": \"ONLINE\",\n    \"type\": \"supply\"\n}\n"
        << true << "supply" << "00A1B2C3" << "10.0.0.5";
    QTest::newRow("members missing") << R"({"status":0,"statusDescription":"OFFLINE"})" << true << "" << ""
                                     << "";
    // Members of the wrong type, null included, give empty strings rather than a conversion of
    // their value.
    QTest::newRow("members that are no texts") << R"({"type":3,"serial":null,"address":[1]})" << true << ""
                                               << "" << "";
    QTest::newRow("empty object") << "{}" << true << "" << "" << "";
    // A CSV line, an array, cut-off JSON and an empty text are not objects, so no field is read
    // from them.
    QTest::newRow("CSV line") << " 10.0.0.5, 00A1B2C3, Node" << false << "" << "" << "";
    QTest::newRow("array") << R"([{"type":"supply"}])" << false << "" << "" << "";
    QTest::newRow("cut-off object") << R"({"type":"supply")" << false << "" << "" << "";
    QTest::newRow("empty text") << "" << false << "" << "" << "";
}

void TstZvPublishedRecord::fromJsonText()
{
    QFETCH(QString, text);
    QFETCH(bool, isObject);
    QFETCH(QString, type);
    QFETCH(QString, serial);
    QFETCH(QString, address);
    const ZvPublishedRecord record = ZvPublishedRecord::fromJsonText(text);
    QCOMPARE(record.isJsonObject, isObject);
    QCOMPARE(record.type, type);
    QCOMPARE(record.serial, serial);
    QCOMPARE(record.address, address);
    QCOMPARE(record.text, text);
}

QTEST_GUILESS_MAIN(TstZvPublishedRecord)
#include "tst_zvpublishedrecord.moc"
