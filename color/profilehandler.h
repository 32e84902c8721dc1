#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlDefaultHandler>

#include <array>

class ColorProfileDatabase;

// SAX handler of the fixture profile file:
//   <Profiles><Profile index="..."><Channel index name X Y Z [Xn Yn Zn]/>...</Profile></Profiles>
// Each profile is applied at its end tag: the Tonalock variant takes X/Y/Z
// and the channel names and rebuilds its gamut, then the plain variant does
// the same with Xn/Yn/Zn when every channel has them. A profile index
// outside -1..55 stops the reader. A profile with fewer than three channels
// (no gamut triangle) is skipped.
class ProfileHandler : public QXmlDefaultHandler
{
public:
    static constexpr int kLowestIndex = -1;
    static constexpr int kHighestIndex = 55;
    static constexpr int kGamutChannels = 3;

    explicit ProfileHandler(ColorProfileDatabase *database) : m_database(database) {}

    bool startElement(const QString &namespaceURI, const QString &localName, const QString &qName,
                      const QXmlAttributes &attributes) override;
    bool endElement(const QString &namespaceURI, const QString &localName, const QString &qName) override;
    bool characters(const QString &text) override;
    bool fatalError(const QXmlParseException &exception) override;
    QString errorString() const override;

private:
    using Triple = std::array<double, 3>;

    void startProfile(const QXmlAttributes &attributes);
    void readChannel(const QXmlAttributes &attributes);
    bool applyProfile();
    void applyTriples(int variant, int layout, const QList<Triple> &triples);

    ColorProfileDatabase *m_database;
    int m_profileIndex = 0;
    QList<Triple> m_channelTriples;
    QList<Triple> m_plainTriples;
    QStringList m_channelNames;
    int m_plainChannels = 0;
};
