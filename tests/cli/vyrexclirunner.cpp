/*
 * Runs the VyrexCli program as a child process and picks apart what it prints. runVyrexCli starts
 * VYREXCLI_PROGRAM with the given arguments and environment, waits a bounded time for it to start
 * and end, and fills a VyrexCliRun. records, outLines and describe then read the captured text,
 * and the free functions help tests find property values and ordered lines in it.
 */
#include "vyrexclirunner.h"

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

VyrexCliRun runVyrexCli(const QStringList &arguments, int timeoutMs, const QProcessEnvironment &environment)
{
    VyrexCliRun run;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VYREXCLI_PROGRAM), arguments);
    // A failed start leaves started false and exitCode -1, with only Qt's error string in err.
    if (!process.waitForStarted(timeoutMs)) {
        run.err = process.errorString();
        return run;
    }
    run.started = true;
    // The same timeout is applied to starting and to finishing, so the total wait can reach twice
    // timeoutMs.
    run.finished = process.waitForFinished(timeoutMs);
    if (!run.finished) {
        // A process that overruns is killed and given up to 5 seconds more to end; the output read
        // below is whatever it wrote before that.
        process.kill();
        process.waitForFinished(5000);
    }
    // A crash or kill is recorded as -1, which describe() reports as a crash once the run has
    // finished.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

QList<QJsonObject> VyrexCliRun::records(bool *ok) const
{
    // Each record is an indented object whose closing brace stands alone at
    // the start of a line, followed by an empty line.
    QList<QJsonObject> list;
    // Splitting on the closing line removes it from each chunk, so it is put back before parsing;
    // "{\n  \"a\": 1\n}\n\n{..." gives the chunk "{\n  \"a\": 1".
    const QStringList chunks = out.split(QStringLiteral("\n}\n"), Qt::SkipEmptyParts);
    for (const QString &chunk : chunks) {
        // The whitespace left after the last record forms a chunk of its own and is skipped.
        if (chunk.trimmed().isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson((chunk + QStringLiteral("\n}\n")).toUtf8(), &error);
        // One unparsable chunk voids the whole list instead of keeping the records before it.
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            if (ok)
                *ok = false;
            return {};
        }
        list.append(document.object());
    }
    if (ok)
        *ok = true;
    return list;
}

QString VyrexCliRun::describe() const
{
    // Sanitizer reports and the program's last words come at the end.
    constexpr qsizetype kShownChars = 12000;
    const auto tail = [](const QString &text) {
        return text.size() <= kShownChars ? text : QStringLiteral("[...]") + text.right(kShownChars);
    };
    // The checks run in this order so that a run that never started, whose exitCode is still -1,
    // is not reported as a crash.
    const QString ended = !started    ? QStringLiteral("VyrexCli did not start")
                          : !finished ? QStringLiteral("VyrexCli did not end within the wait and was stopped")
                          : exitCode < 0 ? QStringLiteral("VyrexCli crashed")
                                         : QStringLiteral("VyrexCli exited with %1").arg(exitCode);
    return ended + QStringLiteral("\n--- standard error ---\n") + tail(err)
           + QStringLiteral("\n--- standard output ---\n") + tail(out) + QStringLiteral("\n--- end ---");
}

QStringList VyrexCliRun::outLines() const
{
    return out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString loggedLine(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool containsInOrder(const QString &text, const QStringList &lines, QString *missing)
{
    qsizetype from = 0;
    for (const QString &line : lines) {
        // Searching from the end of the previous match makes the lines non-overlapping; in "ab",
        // "ab" followed by "b" is not found.
        const qsizetype at = text.indexOf(line, from);
        if (at < 0) {
            if (missing)
                *missing = line;
            return false;
        }
        from = at + line.size();
    }
    return true;
}

QString propertyValue(const QJsonObject &record, const QString &name)
{
    const QJsonArray properties = record.value(QStringLiteral("properties")).toArray();
    for (const QJsonValue &value : properties) {
        const QJsonObject property = value.toObject();
        // The first property with this name wins; if none matches, or its value is not a string,
        // the result is empty.
        if (property.value(QStringLiteral("name")).toString() == name)
            return property.value(QStringLiteral("value")).toString();
    }
    return QString();
}
