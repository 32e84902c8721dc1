#pragma once

// Fresh preferences for one test of the desktop program: XDG_CONFIG_HOME,
// XDG_DATA_HOME and HOME point into a new temporary folder, the settings
// store is pointed there again (QSettings caches it per process) and the
// given keys are written first. Unless a test seeds it otherwise, the
// start-up behaviour question is off.
#include <QDir>
#include <QMap>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>

#include <memory>

class TestPreferences
{
public:
    explicit TestPreferences(QMap<QString, QVariant> values = {})
        : m_dir(std::make_unique<QTemporaryDir>())
    {
        for (const char *name : {"config", "data", "home"})
            QDir().mkpath(m_dir->filePath(QString::fromLatin1(name)));
        qputenv("XDG_CONFIG_HOME", configPath().toUtf8());
        qputenv("XDG_DATA_HOME", m_dir->filePath(QStringLiteral("data")).toUtf8());
        qputenv("HOME", homePath().toUtf8());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, configPath());
        if (!values.contains(QStringLiteral("startup_behavior/query_startup_behavor")))
            values.insert(QStringLiteral("startup_behavior/query_startup_behavor"), false);
        QSettings settings(storeFile(), QSettings::IniFormat);
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            settings.setValue(it.key(), it.value());
        settings.sync();
    }

    QString configPath() const { return m_dir->filePath(QStringLiteral("config")); }
    QString homePath() const { return m_dir->filePath(QStringLiteral("home")); }
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString storeFile() const { return configPath() + QStringLiteral("/Kestrune/Solvane.conf"); }

    // What the store file holds now (read afresh).
    QVariant stored(const QString &key) const { return QSettings(storeFile(), QSettings::IniFormat).value(key); }
    bool has(const QString &key) const { return QSettings(storeFile(), QSettings::IniFormat).contains(key); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Clicks a menu entry as the user does: opens the menu and clicks the row.
inline void clickMenuEntry(QMenu *menu, QAction *action)
{
    menu->popup(QPoint(50, 50));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}
