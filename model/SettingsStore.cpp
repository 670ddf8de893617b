/*
 * Holds nine user settings in member fields and mirrors them to a QSettings key store. Loading
 * passes each stored QVariant through a reader for the wanted kind, then through a range limit
 * where the setting has one; an absent key leaves the field at its initial value. The setters
 * apply the same limits and meet in one template that updates the field, writes the key and then
 * emits the change signal. The constructors differ in which QSettings they end up with, and
 * without one the store works in memory only.
 */
#include "model/SettingsStore.h"

#include "platform/RegularFile.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace qv {

namespace {

// These strings are the names in the settings file, shared by load() and the setters. Changing one
// leaves values stored under the old name unread, so that setting goes back to its default.
constexpr const char* kAppearanceModeKey = "appearanceMode";
constexpr const char* kAllowDeletingHiddenFilesKey = "allowDeletingHiddenFiles";
constexpr const char* kSmallerObjectsThresholdPercentKey = "smallerObjectsThresholdPercent";
constexpr const char* kGroupHiddenItemsKey = "groupHiddenItems";
constexpr const char* kBiggestFilesLimitKey = "biggestFilesLimit";
constexpr const char* kDiagnosticReportsAgeDaysKey = "diagnosticReportsAgeDays";
constexpr const char* kCacheStalenessAgeDaysKey = "cacheStalenessAgeDays";
constexpr const char* kSortFoldersToTopKey = "sortFoldersToTop";
constexpr const char* kFdaOnboardingDismissedKey = "fdaOnboardingDismissed";

// ULongLong is not in the list: the three readers test for it separately, because its upper half
// does not fit the qint64 that toLongLong() returns.
bool isIntegerType(int type) {
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(int type) {
    return type == QMetaType::Double || type == QMetaType::Float;
}

// Converting a double outside the qint64 range is undefined behaviour in C++, so NaN and both ends
// are dealt with before the cast. 2.9 gives 2, -2.9 gives -2 and 1e300 gives the largest qint64.
qint64 truncateToInteger(double d) {
    // The int64 limits as doubles; anything at or beyond them saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (std::isnan(d))
        return 0;
    // kLimit is 2^63, one more than the largest qint64 and exact as a double, so equality has to
    // saturate too.
    if (d >= kLimit)
        return std::numeric_limits<qint64>::max();
    if (d <= -kLimit)
        return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// Text read back from an INI file: a whole integer, or a whole finite decimal number
// truncated towards zero, as a numeric value of that kind would have been.
std::optional<qint64> integerFromText(const QString& text) {
    const QString trimmed = text.trimmed();
    bool ok = false;
    // The integer parse comes first because a double can't hold every integer above 2^53:
    // 9007199254740993 would lose its last digit. Text that fails here gets a second try as a
    // decimal, so "1e3" gives 1000, "-3.7" gives -3 and an integer too long for qint64 saturates;
    // "12abc" fails both and gives none.
    const qint64 value = trimmed.toLongLong(&ok);
    if (ok)
        return value;
    const double d = trimmed.toDouble(&ok);
    if (ok && std::isfinite(d))
        return truncateToInteger(d);
    return std::nullopt;
}

// An absent key arrives as an invalid QVariant, matches no branch and reads as false.
bool readBool(const QVariant& value) {
    const int type = value.typeId();
    if (type == QMetaType::Bool)
        return value.toBool();
    if (type == QMetaType::ULongLong)
        return value.toULongLong() != 0;
    if (isIntegerType(type))
        return value.toLongLong() != 0;
    if (isFloatingType(type)) {
        const double d = value.toDouble();
        return d != 0 && !std::isnan(d);
    }
    if (type == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        // "false" and "no" need no test of their own: they don't parse as numbers and fall through
        // to false. QVariant::toBool() would turn the text "no" into true.
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        if (const std::optional<qint64> number = integerFromText(text))
            return *number != 0;
    }
    return false;
}

qint64 readInteger(const QVariant& value) {
    const int type = value.typeId();
    // Capped before the cast, so a value of 2^63 or more becomes the largest qint64 and does not
    // wrap to a negative number.
    if (type == QMetaType::ULongLong)
        return qint64(std::min<qulonglong>(value.toULongLong(), std::numeric_limits<qint64>::max()));
    if (isIntegerType(type))
        return value.toLongLong();
    if (isFloatingType(type)) {
        const double d = value.toDouble();
        // An infinity reads as 0, while a huge finite value saturates; the caller's clamp then
        // takes the first to the lower end of the range and the second to the upper.
        return std::isfinite(d) ? truncateToInteger(d) : 0;
    }
    if (type == QMetaType::QString)
        return integerFromText(value.toString()).value_or(0);
    return 0;
}

// NaN and infinity are not filtered here; load() passes the result through sanitizedThreshold(),
// which handles both.
double readDouble(const QVariant& value) {
    const int type = value.typeId();
    if (isIntegerType(type) || type == QMetaType::ULongLong || isFloatingType(type))
        return value.toDouble();
    if (type == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        return ok ? d : 0;
    }
    return 0;
}

double sanitizedThreshold(double fraction) {
    // NaN needs its own test: each comparison with it is false, so it would pass the `<= 0` check
    // and come out of std::min unchanged. Otherwise -1 gives 0, 0.01 stays and 0.2 gives 0.05.
    if (std::isnan(fraction) || fraction <= 0)
        return 0;
    return std::min(fraction, SettingsStore::kMaxSmallerObjectsThreshold);
}

} // namespace

QString SettingsStore::rawValue(AppearanceMode mode) {
    switch (mode) {
    case AppearanceMode::light:
        return QStringLiteral("light");
    case AppearanceMode::dark:
        return QStringLiteral("dark");
    case AppearanceMode::system:
        break;
    }
    return QStringLiteral("system");
}

std::optional<SettingsStore::AppearanceMode> SettingsStore::appearanceModeFromRawValue(const QString& text) {
    // Searching through rawValue() keeps reading and writing in step. A new mode needs both a case
    // there and an entry in kAllAppearanceModes, or it is stored as "system" or not recognised on
    // reading.
    for (AppearanceMode mode : kAllAppearanceModes)
        if (text == rawValue(mode))
            return mode;
    return std::nullopt;
}

QString SettingsStore::userSettingsPath() {
    // Where QSettings keeps the user's settings of organisation and application "Quorvane".
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Quorvane/Quorvane.conf");
}

SettingsStore::SettingsStore(QObject* parent) : SettingsStore(userSettingsPath(), parent) {}

// The given settings are borrowed: owned_ stays empty. A null pointer is accepted, and then load()
// and assign() skip the store.
SettingsStore::SettingsStore(QSettings* settings, QObject* parent) : QObject(parent), ud_(settings) {
    load();
}

SettingsStore::SettingsStore(const QString& path, QObject* parent) : QObject(parent) {
    // QSettings opens the file to read it as it is made, and opening a FIFO for reading
    // waits for a writer: a FIFO there would hold the program up before any window shows.
    // Only a regular file, or none yet, is handed over.
    const std::string encoded = QFile::encodeName(path).toStdString();
    if (fileKindAt(encoded) == FileKind::other) {
        std::fprintf(stderr,
                     "[SettingsStore] %s is not a regular file; using the default settings for this run "
                     "and saving none\n",
                     encoded.c_str());
        std::fflush(stderr);
        // ud_ is still null here, so the fields keep their initial values and later assignments
        // change memory only.
        return;
    }
    owned_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
    // The other methods use ud_ alone, whichever constructor ran; owned_ only decides the
    // lifetime.
    ud_ = owned_.get();
    load();
}

// Defined here because destroying the unique_ptr needs the complete QSettings type, which the
// header only declares.
SettingsStore::~SettingsStore() = default;

// Writes the fields directly, so loading emits no change signal.
void SettingsStore::load() {
    if (!ud_)
        return;
    const QVariant mode = ud_->value(kAppearanceModeKey);
    if (mode.typeId() == QMetaType::QString)
        appearanceMode_ = appearanceModeFromRawValue(mode.toString()).value_or(AppearanceMode::system);

    // No contains() check is needed: an absent key reads as false, which is also the field's
    // initial value.
    allowDeletingHiddenFiles_ = readBool(ud_->value(kAllowDeletingHiddenFilesKey));
    if (ud_->contains(kSmallerObjectsThresholdPercentKey))
        smallerObjectsThresholdPercent_ =
            sanitizedThreshold(readDouble(ud_->value(kSmallerObjectsThresholdPercentKey)));
    // Here the check matters: the initial value is true, and an absent key would read as false.
    if (ud_->contains(kGroupHiddenItemsKey))
        groupHiddenItems_ = readBool(ud_->value(kGroupHiddenItemsKey));
    // A stored 5000 becomes 1000 and text that is no number reads as 0 and becomes 50, while an
    // absent key leaves the initial 200.
    if (ud_->contains(kBiggestFilesLimitKey))
        biggestFilesLimit_ = std::clamp(readInteger(ud_->value(kBiggestFilesLimitKey)), kMinBiggestFilesLimit,
                                        kMaxBiggestFilesLimit);
    if (ud_->contains(kDiagnosticReportsAgeDaysKey))
        diagnosticReportsAgeDays_ = std::clamp(readInteger(ud_->value(kDiagnosticReportsAgeDaysKey)),
                                               kMinDiagnosticReportsAgeDays, kMaxDiagnosticReportsAgeDays);
    if (ud_->contains(kCacheStalenessAgeDaysKey))
        cacheStalenessAgeDays_ = std::clamp(readInteger(ud_->value(kCacheStalenessAgeDaysKey)),
                                            kMinCacheStalenessAgeDays, kMaxCacheStalenessAgeDays);
    if (ud_->contains(kSortFoldersToTopKey))
        sortFoldersToTop_ = readBool(ud_->value(kSortFoldersToTopKey));
    fdaOnboardingDismissed_ = readBool(ud_->value(kFdaOnboardingDismissedKey));
}

// Written on every assignment, changed or not; announced only on a change, after the value
// is both held and written, so an observer reading either sees the new one.
template <class T>
void SettingsStore::assign(T& field, T value, const char* key, const QVariant& stored,
                           void (SettingsStore::*changed)()) {
    // Compared before the field is overwritten, or no change would ever be seen.
    const bool isChange = !(field == value);
    field = value;
    if (ud_)
        ud_->setValue(key, stored);
    if (isChange)
        Q_EMIT(this->*changed)();
}

void SettingsStore::setAppearanceMode(AppearanceMode mode) {
    // The field holds the enum while the store gets its text, which is why assign() takes the two
    // separately.
    assign(appearanceMode_, mode, kAppearanceModeKey, rawValue(mode), &SettingsStore::appearanceModeChanged);
}

void SettingsStore::setAllowDeletingHiddenFiles(bool allow) {
    assign(allowDeletingHiddenFiles_, allow, kAllowDeletingHiddenFilesKey, allow,
           &SettingsStore::allowDeletingHiddenFilesChanged);
}

void SettingsStore::setSmallerObjectsThresholdPercent(double fraction) {
    // Limited before assign(), so the comparison, the field and the stored value agree: 0.2 on top
    // of a current 0.05 is written as 0.05 and emits nothing.
    fraction = sanitizedThreshold(fraction);
    assign(smallerObjectsThresholdPercent_, fraction, kSmallerObjectsThresholdPercentKey, fraction,
           &SettingsStore::smallerObjectsThresholdPercentChanged);
}

void SettingsStore::setGroupHiddenItems(bool group) {
    assign(groupHiddenItems_, group, kGroupHiddenItemsKey, group, &SettingsStore::groupHiddenItemsChanged);
}

void SettingsStore::setBiggestFilesLimit(qint64 limit) {
    // A limit of 10 becomes 50, so the caller may read back a different number from the one it
    // passed.
    limit = std::clamp(limit, kMinBiggestFilesLimit, kMaxBiggestFilesLimit);
    assign(biggestFilesLimit_, limit, kBiggestFilesLimitKey, QVariant::fromValue(limit),
           &SettingsStore::biggestFilesLimitChanged);
}

void SettingsStore::setDiagnosticReportsAgeDays(qint64 days) {
    days = std::clamp(days, kMinDiagnosticReportsAgeDays, kMaxDiagnosticReportsAgeDays);
    assign(diagnosticReportsAgeDays_, days, kDiagnosticReportsAgeDaysKey, QVariant::fromValue(days),
           &SettingsStore::diagnosticReportsAgeDaysChanged);
}

void SettingsStore::setCacheStalenessAgeDays(qint64 days) {
    days = std::clamp(days, kMinCacheStalenessAgeDays, kMaxCacheStalenessAgeDays);
    assign(cacheStalenessAgeDays_, days, kCacheStalenessAgeDaysKey, QVariant::fromValue(days),
           &SettingsStore::cacheStalenessAgeDaysChanged);
}

void SettingsStore::setSortFoldersToTop(bool sort) {
    assign(sortFoldersToTop_, sort, kSortFoldersToTopKey, sort, &SettingsStore::sortFoldersToTopChanged);
}

void SettingsStore::setFdaOnboardingDismissed(bool dismissed) {
    assign(fdaOnboardingDismissed_, dismissed, kFdaOnboardingDismissedKey, dismissed,
           &SettingsStore::fdaOnboardingDismissedChanged);
}

} // namespace qv
