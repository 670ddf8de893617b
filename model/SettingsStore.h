#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <memory>
#include <optional>

class QSettings;

namespace qv {

// The application's persistent settings. Read once at creation; every assignment writes the
// value straight back (also an unchanged one), so nothing needs saving at quit, while the
// change signal fires only when the value really changed. GUI thread only.
//
// Stored values are read by their stored type, never by QVariant's loose conversions: a
// Boolean is a bool, the text "true"/"false"/"yes"/"no" (any case) or an integer; a number is
// a numeric value or text that parses completely as one. A value that is present but of no
// such type reads as false or 0, as an absent key would not.
//
// Values are kept within the ranges the settings controls offer, on reading and on
// assignment, since a hand-edited file must not break the panels: a limit of 0 leaves the
// biggest-files panel nothing to work with, a huge one makes it gather the whole tree, a
// negative age turns every diagnostic report into junk that is preselected for the Trash,
// and a threshold that is not a number poisons every layout. Out-of-range integers are
// clamped to the nearest end; a threshold that is not a number reads as 0 and any other one
// is clamped to [0, kMaxSmallerObjectsThreshold]. Reading never writes a key back.
class SettingsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppearanceMode appearanceMode READ appearanceMode WRITE setAppearanceMode NOTIFY
                   appearanceModeChanged)
    Q_PROPERTY(bool allowDeletingHiddenFiles READ allowDeletingHiddenFiles WRITE setAllowDeletingHiddenFiles
                   NOTIFY allowDeletingHiddenFilesChanged)
    Q_PROPERTY(double smallerObjectsThresholdPercent READ smallerObjectsThresholdPercent WRITE
                   setSmallerObjectsThresholdPercent NOTIFY smallerObjectsThresholdPercentChanged)
    Q_PROPERTY(
        bool groupHiddenItems READ groupHiddenItems WRITE setGroupHiddenItems NOTIFY groupHiddenItemsChanged)
    Q_PROPERTY(qint64 biggestFilesLimit READ biggestFilesLimit WRITE setBiggestFilesLimit NOTIFY
                   biggestFilesLimitChanged)
    Q_PROPERTY(qint64 diagnosticReportsAgeDays READ diagnosticReportsAgeDays WRITE setDiagnosticReportsAgeDays
                   NOTIFY diagnosticReportsAgeDaysChanged)
    Q_PROPERTY(qint64 cacheStalenessAgeDays READ cacheStalenessAgeDays WRITE setCacheStalenessAgeDays NOTIFY
                   cacheStalenessAgeDaysChanged)
    Q_PROPERTY(
        bool sortFoldersToTop READ sortFoldersToTop WRITE setSortFoldersToTop NOTIFY sortFoldersToTopChanged)
    Q_PROPERTY(bool fdaOnboardingDismissed READ fdaOnboardingDismissed WRITE setFdaOnboardingDismissed NOTIFY
                   fdaOnboardingDismissedChanged)

public:
    // Stored under "appearanceMode" as its raw value.
    enum class AppearanceMode { system, light, dark };
    Q_ENUM(AppearanceMode)

    static constexpr std::array<AppearanceMode, 3> kAllAppearanceModes = {
        AppearanceMode::system, AppearanceMode::light, AppearanceMode::dark};
    // "system", "light", "dark".
    static QString rawValue(AppearanceMode mode);
    // Exact, case-sensitive match of a raw value; none for any other text.
    static std::optional<AppearanceMode> appearanceModeFromRawValue(const QString& text);

    // The ranges the settings controls offer; stored and assigned values are kept inside.
    static constexpr qint64 kMinBiggestFilesLimit = 50;
    static constexpr qint64 kMaxBiggestFilesLimit = 1000;
    static constexpr qint64 kMinDiagnosticReportsAgeDays = 7;
    static constexpr qint64 kMaxDiagnosticReportsAgeDays = 365;
    static constexpr qint64 kMinCacheStalenessAgeDays = 7;
    static constexpr qint64 kMaxCacheStalenessAgeDays = 90;
    static constexpr double kMaxSmallerObjectsThreshold = 0.05;

    // Over the user's settings file, userSettingsPath().
    explicit SettingsStore(QObject* parent = nullptr);
    // Over `settings`, which must outlive the store.
    explicit SettingsStore(QSettings* settings, QObject* parent = nullptr);
    // Over the INI file at `path`. When something other than a regular file stands there (a
    // FIFO would hold the program up, as QSettings opens the file to read it), the store
    // holds the defaults for this run, writes nothing, has no settings() and says so on
    // standard error.
    explicit SettingsStore(const QString& path, QObject* parent = nullptr);

    // The file QSettings keeps for organisation and application "Quorvane":
    // $XDG_CONFIG_HOME/Quorvane/Quorvane.conf, by default ~/.config/Quorvane/Quorvane.conf.
    static QString userSettingsPath();
    ~SettingsStore() override;

    AppearanceMode appearanceMode() const { return appearanceMode_; }
    void setAppearanceMode(AppearanceMode mode);
    bool allowDeletingHiddenFiles() const { return allowDeletingHiddenFiles_; }
    void setAllowDeletingHiddenFiles(bool allow);
    // A fraction, not a percentage: 0.01 groups children below 1 % of their folder.
    double smallerObjectsThresholdPercent() const { return smallerObjectsThresholdPercent_; }
    void setSmallerObjectsThresholdPercent(double fraction);
    bool groupHiddenItems() const { return groupHiddenItems_; }
    void setGroupHiddenItems(bool group);
    qint64 biggestFilesLimit() const { return biggestFilesLimit_; }
    void setBiggestFilesLimit(qint64 limit);
    qint64 diagnosticReportsAgeDays() const { return diagnosticReportsAgeDays_; }
    void setDiagnosticReportsAgeDays(qint64 days);
    qint64 cacheStalenessAgeDays() const { return cacheStalenessAgeDays_; }
    void setCacheStalenessAgeDays(qint64 days);
    bool sortFoldersToTop() const { return sortFoldersToTop_; }
    void setSortFoldersToTop(bool sort);
    bool fdaOnboardingDismissed() const { return fdaOnboardingDismissed_; }
    void setFdaOnboardingDismissed(bool dismissed);

    // The stored settings, for the window's own values; none while the file can't be used.
    QSettings* settings() const { return ud_; }

Q_SIGNALS:
    void appearanceModeChanged();
    void allowDeletingHiddenFilesChanged();
    void smallerObjectsThresholdPercentChanged();
    void groupHiddenItemsChanged();
    void biggestFilesLimitChanged();
    void diagnosticReportsAgeDaysChanged();
    void cacheStalenessAgeDaysChanged();
    void sortFoldersToTopChanged();
    void fdaOnboardingDismissedChanged();

private:
    void load();
    template <class T>
    void assign(T& field, T value, const char* key, const QVariant& stored, void (SettingsStore::*changed)());

    std::unique_ptr<QSettings> owned_;
    QSettings* ud_ = nullptr;

    AppearanceMode appearanceMode_ = AppearanceMode::system;
    bool allowDeletingHiddenFiles_ = false;
    double smallerObjectsThresholdPercent_ = 0;
    bool groupHiddenItems_ = true;
    qint64 biggestFilesLimit_ = 200;
    qint64 diagnosticReportsAgeDays_ = 30;
    qint64 cacheStalenessAgeDays_ = 14;
    bool sortFoldersToTop_ = true;
    bool fdaOnboardingDismissed_ = false;
};

} // namespace qv
