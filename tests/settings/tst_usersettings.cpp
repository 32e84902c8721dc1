/*
 * Checks UserSettings against the native QSettings store for organization Kestrune and application
 * Solvane. It covers the defaults on a first run, the exact stored key for each setter, round
 * trips of unusual values, values written by plain QSettings, and reads from another thread. Tests
 * write through short-lived UserSettings or QSettings objects and then read through new ones, so
 * each check is made through a separate object.
 */
#include "usersettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Every test gets empty preferences of its own: XDG_CONFIG_HOME and HOME
// point into a fresh folder, and the store is the native one the program
// uses (<XDG_CONFIG_HOME>/Kestrune/Solvane.conf).
class TestUserSettings : public QObject
{
    Q_OBJECT

private:
    // Replaced in each init; QTemporaryDir removes the previous test's folder and its files when
    // it is deleted.
    std::unique_ptr<QTemporaryDir> m_folder;

    // The file the native format uses under XDG_CONFIG_HOME; opening it in ini format lets a test
    // check the raw stored text.
    QString storeFile() const { return m_folder->filePath(QStringLiteral("config/Kestrune/Solvane.conf")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Organization and application names decide the store's folder and file name, so they are
        // set before any settings object is created.
        QCoreApplication::setOrganizationName(QStringLiteral("Kestrune"));
        QCoreApplication::setApplicationName(QStringLiteral("Solvane"));
    }

    void init()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_folder->isValid());
        // Both variables are set before the test creates any settings object, so QDir::homePath
        // and the config location both point into the fresh folder.
        qputenv("XDG_CONFIG_HOME", m_folder->filePath(QStringLiteral("config")).toUtf8());
        qputenv("HOME", m_folder->filePath(QStringLiteral("home")).toUtf8());
        // The home folder is created because both folder settings take it as their default.
        QDir().mkpath(m_folder->filePath(QStringLiteral("home")));
        // QSettings caches the user path per process: point it at this test's
        // folder again.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder->filePath(QStringLiteral("config")));
    }

    void firstRunGivesEveryDefault()
    {
        const UserSettings settings;
        const QString home = QDir::homePath();
        QCOMPARE(home, m_folder->filePath(QStringLiteral("home")));
        // Both folder settings default to the home folder, which init has pointed at the temporary
        // one.
        QCOMPARE(settings.getDefaultFolder(), home);
        QCOMPARE(settings.getLimitedBroadcastMode(), true);
        QCOMPARE(settings.getDiscoverReadAtStartup(), false);
        QCOMPARE(settings.getQueryStartupBehavior(), true);
        QCOMPARE(settings.getLogDirectoryPath(), home);
        QCOMPARE(settings.getMaxLogFiles(), 1);
        QCOMPARE(settings.getKeepAllLogFiles(), false);
        QCOMPARE(settings.getEthernetSortRole(), 265);
        QCOMPARE(settings.getFixtureSortRole(), 267);
        QCOMPARE(settings.getSortAscending(), true);
    }

    // Each key, written through its setter, is found under its exact text in
    // the stored file and read back by its getter.
    void everyKeyIsStoredUnderItsText_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("default folder") << "default_folder" << QVariant(QStringLiteral("/srv/maps"));
        QTest::newRow("broadcast") << "network/limited_broadcast_mode" << QVariant(false);
        QTest::newRow("discover") << "startup_behavior/discover_read_at_startup" << QVariant(true);
        QTest::newRow("query") << "startup_behavior/query_startup_behavor" << QVariant(false);
        QTest::newRow("log folder") << "log_files/log_directory_path" << QVariant(QStringLiteral("/var/tmp"));
        QTest::newRow("max logs") << "log_files/max_log_files" << QVariant(7);
        QTest::newRow("keep all") << "log_files/keep_all_log_files" << QVariant(true);
        QTest::newRow("ethernet role") << "sorting_defaults/ethernet_role" << QVariant(257);
        QTest::newRow("fixture role") << "sorting_defaults/fixture_role" << QVariant(268);
        QTest::newRow("ascending") << "sorting_defaults/ascending_order" << QVariant(false);
    }
    void everyKeyIsStoredUnderItsText()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        {
            // The instance lives only inside this block, so it is destroyed before the file is
            // checked, as it would be when the program exits.
            UserSettings settings;
            // Setters are looked up by the row's key, so each row writes exactly one key; a key
            // missing from the table would yield an empty std::function, and calling that throws.
            const QHash<QString, std::function<void()>> setters = {
                {"default_folder", [&] { settings.setDefaultFolder(value.toString()); }},
                {"network/limited_broadcast_mode", [&] { settings.setLimitedBroadcastMode(value.toBool()); }},
                {"startup_behavior/discover_read_at_startup", [&] { settings.setDiscoverReadAtStartup(value.toBool()); }},
                {"startup_behavior/query_startup_behavor", [&] { settings.setQueryStartupBehavior(value.toBool()); }},
                {"log_files/log_directory_path", [&] { settings.setLogDirectoryPath(value.toString()); }},
                {"log_files/max_log_files", [&] { settings.setMaxLogFiles(value.toInt()); }},
                {"log_files/keep_all_log_files", [&] { settings.setKeepAllLogFiles(value.toBool()); }},
                {"sorting_defaults/ethernet_role", [&] { settings.setEthernetSortRole(value.toInt()); }},
                {"sorting_defaults/fixture_role", [&] { settings.setFixtureSortRole(value.toInt()); }},
                {"sorting_defaults/ascending_order", [&] { settings.setSortAscending(value.toBool()); }},
            };
            setters.value(key)();
        }
        QVERIFY(QFile::exists(storeFile()));
        QSettings file(storeFile(), QSettings::IniFormat);
        // Values are compared as text, so false or 7 match the form the ini file stores them in.
        QCOMPARE(file.value(key).toString(), value.toString());
        const UserSettings settings;
        const QHash<QString, QVariant> read = {
            {"default_folder", settings.getDefaultFolder()},
            {"network/limited_broadcast_mode", settings.getLimitedBroadcastMode()},
            {"startup_behavior/discover_read_at_startup", settings.getDiscoverReadAtStartup()},
            {"startup_behavior/query_startup_behavor", settings.getQueryStartupBehavior()},
            {"log_files/log_directory_path", settings.getLogDirectoryPath()},
            {"log_files/max_log_files", settings.getMaxLogFiles()},
            {"log_files/keep_all_log_files", settings.getKeepAllLogFiles()},
            {"sorting_defaults/ethernet_role", settings.getEthernetSortRole()},
            {"sorting_defaults/fixture_role", settings.getFixtureSortRole()},
            {"sorting_defaults/ascending_order", settings.getSortAscending()},
        };
        QCOMPARE(read.value(key).toString(), value.toString());
    }

    // Stored files rely on the misspelt key: a value under the correct
    // spelling is not read.
    void theMisspeltQueryKeyIsTheOneRead()
    {
        {
            // QSettings with no arguments opens the same store, because the organization and
            // application names are set.
            QSettings raw;
            raw.setValue(QStringLiteral("startup_behavior/query_startup_behavior"), false);
        }
        QCOMPARE(UserSettings().getQueryStartupBehavior(), true);
        {
            QSettings raw;
            raw.setValue(QStringLiteral("startup_behavior/query_startup_behavor"), false);
        }
        QCOMPARE(UserSettings().getQueryStartupBehavior(), false);
    }

    void maximumZeroReadsBackAsZero()
    {
        // Zero is stored and read back as zero; it is not replaced by the default of 1.
        UserSettings().setMaxLogFiles(0);
        QCOMPARE(UserSettings().getMaxLogFiles(), 0);
    }

    void unknownSortRolesRoundTrip()
    {
        // Roles outside the defaults, including negative ones, are stored and returned unchanged.
        UserSettings().setEthernetSortRole(4242);
        UserSettings().setFixtureSortRole(-3);
        QCOMPARE(UserSettings().getEthernetSortRole(), 4242);
        QCOMPARE(UserSettings().getFixtureSortRole(), -3);
    }

    void limitedBroadcastIsStoredUnderItsKey_data()
    {
        QTest::addColumn<bool>("limited");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }
    void limitedBroadcastIsStoredUnderItsKey()
    {
        QFETCH(bool, limited);
        UserSettings().setLimitedBroadcastMode(limited);
        // The value must be under the raw key itself, not only be visible through the getter.
        QCOMPARE(QSettings().value(QStringLiteral("network/limited_broadcast_mode")).toBool(), limited);
        QCOMPARE(UserSettings().getLimitedBroadcastMode(), limited);
        // A value written by another part of the program is read back too.
        QSettings().setValue(QStringLiteral("network/limited_broadcast_mode"), !limited);
        QCOMPARE(UserSettings().getLimitedBroadcastMode(), !limited);
    }

    // The device-control task reads the preference on its own thread with
    // its own instance.
    void anotherThreadReadsWhatTheMainThreadStored()
    {
        UserSettings().setLimitedBroadcastMode(false);
        bool seen = true;
        // The lambda captures seen by reference; wait returns only once the thread has finished,
        // and 5000 ms bounds a thread that hangs.
        std::unique_ptr<QThread> thread(QThread::create([&seen] { seen = UserSettings().getLimitedBroadcastMode(); }));
        thread->start();
        QVERIFY(thread->wait(5000));
        // seen starts as true, so a thread that never ran would fail this check.
        QCOMPARE(seen, false);
    }
};

QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
