#pragma once

#include <QSettings>
#include <QString>

// The program's ten preferences, kept by QSettings under the application's
// organisation and application names (set at start-up, before any preference
// is read). Nobody keeps an instance: build one on the stack where a
// preference is needed, read or write it and let it go. Getters return the
// default below when the key was never written and apply no range check.
class UserSettings : public QSettings
{
    Q_OBJECT

public:
    // Group names first: the keys are built from them.
    static inline const QString kNetworkGroup = QStringLiteral("network");
    static inline const QString kStartupGroup = QStringLiteral("startup_behavior");
    static inline const QString kLogFilesGroup = QStringLiteral("log_files");
    static inline const QString kSortingGroup = QStringLiteral("sorting_defaults");

    static inline const QString kDefaultFolderKey = QStringLiteral("default_folder");
    static inline const QString kLimitedBroadcastModeKey = kNetworkGroup + QStringLiteral("/limited_broadcast_mode");
    static inline const QString kDiscoverReadAtStartupKey = kStartupGroup + QStringLiteral("/discover_read_at_startup");
    // Spelt without the i of "behavior": stored files rely on this spelling.
    static inline const QString kQueryStartupBehaviorKey = kStartupGroup + QStringLiteral("/query_startup_behavor");
    static inline const QString kLogDirectoryPathKey = kLogFilesGroup + QStringLiteral("/log_directory_path");
    static inline const QString kMaxLogFilesKey = kLogFilesGroup + QStringLiteral("/max_log_files");
    static inline const QString kKeepAllLogFilesKey = kLogFilesGroup + QStringLiteral("/keep_all_log_files");
    static inline const QString kEthernetSortRoleKey = kSortingGroup + QStringLiteral("/ethernet_role");
    static inline const QString kFixtureSortRoleKey = kSortingGroup + QStringLiteral("/fixture_role");
    static inline const QString kSortAscendingKey = kSortingGroup + QStringLiteral("/ascending_order");

    static constexpr bool kLimitedBroadcastModeDefault = true;
    static constexpr bool kDiscoverReadAtStartupDefault = false;
    static constexpr bool kQueryStartupBehaviorDefault = true;
    static constexpr int kMaxLogFilesDefault = 1;
    static constexpr bool kKeepAllLogFilesDefault = false;
    static constexpr int kEthernetSortRoleDefault = 265; // IP address
    static constexpr int kFixtureSortRoleDefault = 267;  // DMX address
    static constexpr bool kSortAscendingDefault = true;

    explicit UserSettings(QObject *parent = nullptr);

    // Start folder of the file dialogs; the home folder when not stored.
    QString getDefaultFolder() const;
    void setDefaultFolder(const QString &folder);

    // Discoveries and address changes go to 255.255.255.255 when set, to
    // the interface's directed broadcast otherwise.
    bool getLimitedBroadcastMode() const;
    void setLimitedBroadcastMode(bool limited);

    bool getDiscoverReadAtStartup() const;
    void setDiscoverReadAtStartup(bool discover);

    bool getQueryStartupBehavior() const;
    void setQueryStartupBehavior(bool query);

    // Folder under which the log folder is made; the home folder when not
    // stored.
    QString getLogDirectoryPath() const;
    void setLogDirectoryPath(const QString &path);

    int getMaxLogFiles() const;
    void setMaxLogFiles(int count);

    bool getKeepAllLogFiles() const;
    void setKeepAllLogFiles(bool keepAll);

    // Device-tree roles by which supplies and fixtures are sorted at start;
    // any stored number is returned unchanged.
    int getEthernetSortRole() const;
    void setEthernetSortRole(int role);

    int getFixtureSortRole() const;
    void setFixtureSortRole(int role);

    bool getSortAscending() const;
    void setSortAscending(bool ascending);
};
