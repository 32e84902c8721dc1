// Feeds arbitrary bytes, read as a JSON document, to the keypad document
// reader under every path it knows (and ones it does not), to the check a
// keypad configuration file passes before it is applied, and to each part
// of such a file: settings and scenes must stay inside their ranges.
// (Loading a file also sends it to the keypad, which needs sockets; its
// parts are applied here through the same readers.)
#include "keypaddocumentreader.h"
#include "keypadfilecheck.h"
#include "scene.h"
#include "scenemodel.h"
#include "systemconfiguration.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

void discardMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkSettings()
{
    const SystemConfiguration *s = SystemConfiguration::instance();
    check(s->universe() >= 0 && s->universe() <= 255);
    check(s->lightsPerPort() >= 1 && s->lightsPerPort() <= 170);
    check(s->numberOfPorts() >= 1 && s->numberOfPorts() <= 16);
    check(s->fixtureClass() >= 0 && s->fixtureClass() <= 54);
    check(s->startupButton() >= 1 && s->startupButton() <= 7);
    check(s->brightness() == 0 || (s->brightness() >= 5 && s->brightness() <= 255));
    for (int row = 0; row < 6; ++row) {
        const Scene *scene = SceneModel::instance()->sceneAt(row);
        check(scene != nullptr);
        (void)scene->toJsonText();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(discardMessages);
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    static const QStringList paths{"/api/v1/ifconfig.js", "/api/v1/status.js",  "/api/v1/ambient.js",
                                   "/api/v1/support.js",  "/api/v1/button1.js", "/api/v1/button6.js",
                                   "/api/v1/button9.js",  "/api/v1/button",     "/api/v1/reset.js"};
    for (const QString &path : paths) {
        KeypadDocumentReader reader(false);
        (void)reader.parseMessage(document, path);
        checkSettings();
    }
    const QJsonObject file = document.object();
    (void)KeypadFileCheck::problem(file);
    KeypadDocumentReader reader(false);
    (void)reader.parseIfconfig(file.value("config").toObject());
    const QJsonObject buttons = file.value("buttons").toObject();
    for (int n = 1; n <= 6; ++n)
        (void)reader.parseButton(buttons.value(QString::number(n)).toObject(), n);
    (void)reader.parseStatus(file.value("status").toObject());
    (void)reader.parseAmbient(file.value("ambient").toObject());
    (void)reader.parseSupport(file.value("support").toObject());
    checkSettings();
    // Replaced scene effects are freed here, as the event loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
