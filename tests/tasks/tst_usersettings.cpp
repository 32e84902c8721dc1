/*
 * Checks that UserSettings keeps the limited-broadcast mode in QSettings. With no stored value it
 * reports on. Any value set through it, or written straight under the key by a plain QSettings, is
 * the value it returns. initTestCase first points the user-scope INI store at a temporary folder,
 * so every QSettings and UserSettings in the run reads and writes only there.
 */
#include "usersettings.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TestUserSettings : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the settings folder stays valid for every test and is
    // removed when the object goes.
    QTemporaryDir m_folder;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QCoreApplication::setOrganizationName(QStringLiteral("SolvaneTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_usersettings"));
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // Must come before any QSettings is built in the tests below, so their INI file is created
        // under the temporary folder.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_folder.path());
    }

    void limitedBroadcastDefaultsToOn()
    {
        QSettings().remove(UserSettings::kLimitedBroadcastModeKey);
        QCOMPARE(UserSettings().getLimitedBroadcastMode(), true);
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
        // Reads the raw key by its literal text, so the test pins the key name as well as the
        // round trip.
        QCOMPARE(QSettings().value(QStringLiteral("network/limited_broadcast_mode")).toBool(), limited);
        QCOMPARE(UserSettings().getLimitedBroadcastMode(), limited);
        // A value written by another part of the program is read back too.
        QSettings().setValue(QStringLiteral("network/limited_broadcast_mode"), !limited);
        QCOMPARE(UserSettings().getLimitedBroadcastMode(), !limited);
    }
};

QTEST_GUILESS_MAIN(TestUserSettings)
#include "tst_usersettings.moc"
