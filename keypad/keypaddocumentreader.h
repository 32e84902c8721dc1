#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Applies the keypad's JSON documents (ifconfig, status, ambient, support and
// the six button documents) to the keypad settings and the scenes, and reads
// and writes the keypad configuration file, one JSON object bundling all of
// them. Loading a file also sends every part of it to the keypad through
// Comm: each button first as its effect re-writes it, then as the file holds
// it, with 300 ms waits around the first.
class KeypadDocumentReader
{
public:
    explicit KeypadDocumentReader(bool fromFile);

    int pendingActiveButton() const { return m_pendingActiveButton; }

    bool parseMessage(const QJsonDocument &document, const QString &path);
    bool parseIfconfig(const QJsonObject &object);
    bool parseStatus(const QJsonObject &object);
    bool parseAmbient(const QJsonObject &object);
    bool parseSupport(const QJsonObject &object);
    bool parseButton(const QJsonObject &object, int buttonNumber);

    bool loadFile(const QString &fileName);
    bool saveFile(const QString &fileName);

    // The effect type of an "effect_name", -1 for an unknown one.
    static int effectType(const QString &name);

private:
    void sendButtonTwice(int buttonNumber);
    static QJsonObject fileObject();
    bool applyFile(const QJsonObject &file);

    int m_pendingActiveButton = -1;
    const bool m_fromFile;
};
