#pragma once

#include <QByteArray>
#include <QDebug>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTest>

#include "labsimulator.h"

// Runs the built VyrexCli as a user would, with a bounded wait, and splits its
// standard output into the printed JSON records.
struct VyrexCliRun
{
    int exitCode = -1;
    bool started = false;
    bool finished = false;
    QString out;
    QString err;

    // Every JSON record on standard output, in order; a text that is not a
    // record makes the list empty and sets ok to false.
    QList<QJsonObject> records(bool *ok = nullptr) const;
    QStringList outLines() const;
    // How the run ended and what it printed on standard error and standard
    // output (each cut to its last part), for a failure message.
    QString describe() const;
};

// Compares a run's exit code with the expected one. On a mismatch the run's
// standard error and output are printed before the failure: an exit code
// alone does not tell a refusal from a sanitizer report (both may be 1).
#define COMPARE_EXIT_CODE(run, expected)                                                                              \
    do {                                                                                                               \
        const VyrexCliRun &comparedRun_ = (run);                                                                       \
        if (comparedRun_.exitCode != (expected))                                                                       \
            qWarning().noquote() << comparedRun_.describe();                                                           \
        if (!QTest::qCompare(comparedRun_.exitCode, (expected), #run ".exitCode", #expected, __FILE__, __LINE__))     \
            return;                                                                                                    \
    } while (false)

VyrexCliRun runVyrexCli(const QStringList &arguments, int timeoutMs = 30000,
                        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

// The value of the named property of a record, empty when it has none.
QString propertyValue(const QJsonObject &record, const QString &name);

// A line as the program logs a message text (qInfo of a QString): in double
// quotes.
QString loggedLine(const QString &text);

// Whether every entry of `lines` occurs in `text` in this order, each after
// the one before; the first that does not is put into `missing`.
bool containsInOrder(const QString &text, const QStringList &lines, QString *missing);
