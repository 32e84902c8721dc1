#pragma once

#include "devicecontroltask.h"

#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Services without sockets: no read interface, USB interface or network
// manager; an empty device dictionary; no scan engine and no writers
// unless a test sets them.
DeviceControlServices offlineServices();

// A device dictionary without descriptions (every serial is "Unknown Device").
DeviceDictionary *emptyDictionary();

// Keeps the test's preferences in a folder of its own.
void usePrivateSettings(const QString &folder);

// Builds a task with the given id, taking and dropping ids below it; null
// when the counter is already past it.
std::unique_ptr<DeviceControlTask> taskWithId(int id, DeviceControlTask::DeviceControlType controlType,
                                              DeviceControlTask::DeviceType deviceType,
                                              const DeviceControlServices &services = offlineServices());

// Every signalLog line recorded so far.
QStringList logLines(const QSignalSpy &logSpy);
// Every status text recorded so far.
QStringList statusTexts(const QSignalSpy &statusSpy);
