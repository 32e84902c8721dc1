#include "tasktestsupport.h"

#include "devicedictionary.h"

#include <QSettings>

DeviceDictionary *emptyDictionary()
{
    static QTemporaryDir folder;
    static DeviceDictionary dictionary(folder.path());
    return &dictionary;
}

DeviceControlServices offlineServices()
{
    DeviceControlServices services;
    services.dictionary = emptyDictionary();
    return services;
}

void usePrivateSettings(const QString &folder)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

std::unique_ptr<DeviceControlTask> taskWithId(int id, DeviceControlTask::DeviceControlType controlType,
                                              DeviceControlTask::DeviceType deviceType,
                                              const DeviceControlServices &services)
{
    for (;;) {
        auto task = std::make_unique<DeviceControlTask>(QHash<QString, QStringList>(), QString(), deviceType,
                                                        controlType, QStringList(), 0, QHash<QString, QString>(),
                                                        services);
        if (task->getTaskId() == id)
            return task;
        if (task->getTaskId() > id)
            return nullptr;
    }
}

QStringList logLines(const QSignalSpy &logSpy)
{
    QStringList lines;
    for (const auto &call : logSpy)
        lines.append(call.at(1).toString());
    return lines;
}

QStringList statusTexts(const QSignalSpy &statusSpy)
{
    QStringList texts;
    for (const auto &call : statusSpy)
        texts.append(call.at(1).toString());
    return texts;
}
