// VyrexCli: runs one device command per process and prints its results as
// JSON or CSV records on standard output; diagnostics go to standard error.

#include "zvcommanddispatcher.h"
#include "zvcommandlineparser.h"
#include "zvcommandregistry.h"

#include "dictionaryresources.h"
#include "tlslibrarystate.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>
#include <memory>

namespace {

constexpr int kVersionMajor = 1;
constexpr int kVersionMinor = 0;
constexpr int kVersionPatch = 0;

void writeTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

int main(int argc, char *argv[])
{
    // Before anything can load the TLS library: its state outlives every
    // thread that ends while the process exits.
    keepTlsLibraryStateUntilExit();
    // Diagnostics on standard error keep their plain texts, without the
    // logging category in front: scripts and callers compare them. A set
    // QT_MESSAGE_PATTERN still wins (for example "%{category}: %{message}").
    qSetMessagePattern(QStringLiteral("%{message}"));
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VyrexCli"));
    QCoreApplication::setApplicationVersion(
        QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch));

    registerDeviceDescriptionResources();
    registerPropertyMapResources();
    registerCommands();

    const ZvParseResult parsed = parseCommandLine(QCoreApplication::arguments());
    if (parsed.outcome == ZvParseResult::Outcome::PrintHelp) {
        writeTo(stdout, parsed.output);
        return parsed.exitCode;
    }
    if (parsed.outcome == ZvParseResult::Outcome::Refused) {
        writeTo(stderr, parsed.error + QLatin1Char('\n'));
        return parsed.exitCode;
    }
    auto dispatcher = std::make_unique<ZvCommandDispatcher>(nullptr, parsed.commandLine);
    if (!dispatcher->start())
        return ZvExitCode::kWrongCommandLine;
    const int exitCode = QCoreApplication::exec();
    dispatcher.reset();
    return exitCode;
}
