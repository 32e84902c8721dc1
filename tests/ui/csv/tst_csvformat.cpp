/*
 * Tests the text form of the CSV files. quoteField and joinFields quote fields that hold a comma,
 * a quote or a line break, and leave plain or empty fields as they are. splitFields reads one
 * record back into its fields, and splitRecords cuts raw file bytes into records, each paired with
 * the line it starts on. The quoting test also reads its own output back with splitFields, so
 * every row checks both directions.
 */
#include "csvformat.h"

#include <QtTest>

// The text form of the CSV files: quoting only where a field needs it, and
// reading back fields and records with quotes, line breaks and line ends.
class TestCsvFormat : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void quoteField_data()
    {
        // Each row pairs a field with its written form: "5\" spot" is quoted whole and its inner
        // quote doubled, giving "\"5\"\" spot\"".
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain stays plain") << "Hall east" << "Hall east";
        QTest::newRow("empty stays empty") << "" << "";
        QTest::newRow("comma") << "Hall, east" << "\"Hall, east\"";
        QTest::newRow("quote doubled") << "5\" spot" << "\"5\"\" spot\"";
        QTest::newRow("line feed") << "a\nb" << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    }
    void quoteField()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(CsvFormat::quoteField(field), written);
        // Reading the written form back must give exactly one field equal to the original, so a
        // quoted comma or line break never splits the field.
        QCOMPARE(CsvFormat::splitFields(written), QStringList{field});
    }

    void splitFields_data()
    {
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("fields");
        // A trailing comma yields an empty last field, so this record keeps all five fields, empty
        // ones included.
        QTest::newRow("empty parts kept") << "10.0.0.1,,Hall,00100001,"
                                          << QStringList{"10.0.0.1", "", "Hall", "00100001", ""};
        QTest::newRow("quoted comma") << "a,\"Hall, east\",b" << QStringList{"a", "Hall, east", "b"};
        QTest::newRow("doubled quote") << "\"say \"\"hi\"\"\",x" << QStringList{"say \"hi\"", "x"};
        // A quote that does not open the field is kept as an ordinary character and starts no
        // quoted section.
        QTest::newRow("quote inside a field is a character") << "5\" spot,x" << QStringList{"5\" spot", "x"};
        // With the quote never closed, the rest of the record, commas included, becomes the one
        // field "b,c".
        QTest::newRow("unterminated quote runs to the end") << "a,\"b,c" << QStringList{"a", "b,c"};
        // An empty record still gives one empty field, not an empty list.
        QTest::newRow("blank line") << "" << QStringList{""};
    }
    void splitFields()
    {
        QFETCH(QString, record);
        QFETCH(QStringList, fields);
        QCOMPARE(CsvFormat::splitFields(record), fields);
    }

    void joinFields()
    {
        // Only the field with a comma is quoted; empty and plain fields pass through, joined by
        // bare commas.
        QCOMPARE(CsvFormat::joinFields({"10.0.0.1", "", "Hall, east", "000012AB", "1"}),
                 QStringLiteral("10.0.0.1,,\"Hall, east\",000012AB,1"));
    }

    void splitRecords_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("texts");
        // The lines column holds the 1-based file line on which each record starts.
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("CR LF") << QByteArray("h\r\na\r\nb\r\n") << QStringList{"h", "a", "b"} << QList<int>{1, 2, 3};
        QTest::newRow("LF, last line without end") << QByteArray("h\na\nb") << QStringList{"h", "a", "b"}
                                                   << QList<int>{1, 2, 3};
        QTest::newRow("blank lines kept") << QByteArray("h\r\n\r\nb\r\n") << QStringList{"h", "", "b"}
                                          << QList<int>{1, 2, 3};
        // The UTF-8 byte-order mark is stripped from the first record, so the header reads "h".
        QTest::newRow("byte-order mark dropped") << QByteArray("\xEF\xBB\xBFh\r\na\r\n") << QStringList{"h", "a"}
                                                 << QList<int>{1, 2};
        QTest::newRow("quoted line break") << QByteArray("h\r\n\"a\r\nb\",c\r\nd\r\n")
                                           << QStringList{"h", "\"a\r\nb\",c", "d"} << QList<int>{1, 2, 4};
        // No bytes give no records at all, unlike splitFields on an empty record.
        QTest::newRow("empty file") << QByteArray() << QStringList{} << QList<int>{};
        // A quote never closed leaves the lines after it to be read (and
        // checked) one by one, not swallowed into one field.
        QTest::newRow("unterminated quote ends at its line")
            << QByteArray("h\r\na,\"b\r\nc\r\nd,e\r\n") << QStringList{"h", "a,\"b", "c", "d,e"}
            << QList<int>{1, 2, 3, 4};
        // An unterminated quote on the last line still yields its record exactly as written.
        QTest::newRow("unterminated quote on the last line")
            << QByteArray("h\r\na,\"b") << QStringList{"h", "a,\"b"} << QList<int>{1, 2};
        // The bytes are decoded as UTF-8: the two-byte sequence becomes one letter.
        QTest::newRow("UTF-8 name") << QByteArray("h\r\nS\xC3\xA4le\r\n")
                                    << QStringList{"h", QStringLiteral("S\u00e4le")}
                                    << QList<int>{1, 2};
    }
    void splitRecords()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, texts);
        QFETCH(QList<int>, lines);
        QStringList seenTexts;
        QList<int> seenLines;
        // Records come back in file order; text and line are gathered separately so each column is
        // compared as a whole.
        for (const CsvFormat::Record &record : CsvFormat::splitRecords(bytes)) {
            seenTexts << record.text;
            seenLines << record.line;
        }
        QCOMPARE(seenTexts, texts);
        QCOMPARE(seenLines, lines);
    }
};

QTEST_MAIN(TestCsvFormat)
#include "tst_csvformat.moc"
