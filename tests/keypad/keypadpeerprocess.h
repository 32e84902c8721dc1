#pragma once

// Starts the fake keypad (tests/peers/keypadpeer.py, path in
// KEYPAD_PEER_SCRIPT) on port 80 of lab peer 1, logging every request to
// `logPath`; waits for its "ready" line.
#include "labpeer.h"

#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

inline bool startKeypadPeer(QProcess &process, const QString &logPath, const QStringList &extraArguments = {})
{
    const QString python =
        QFile::exists("/usr/bin/python3") ? QStringLiteral("/usr/bin/python3") : QStringLiteral("python3");
    process.setProgram("ip");
    process.setArguments(QStringList{"netns", "exec", Lab::env("PEER1_NS"), python, KEYPAD_PEER_SCRIPT, "--bind",
                                     Lab::env("PEER1_ADDR"), "--port", "80", "--log", logPath}
                         + extraArguments);
    process.start();
    if (!process.waitForStarted(Lab::kWaitMs))
        return false;
    return QTest::qWaitFor([&process] { return process.readAllStandardOutput().startsWith("ready"); },
                           Lab::kWaitMs);
}
