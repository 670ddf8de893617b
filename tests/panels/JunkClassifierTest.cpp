/*
 * Checks the rules that turn a scanned tree into junk findings. The tree tests build nodes in
 * memory, give the root a path and compare the classifier's list with a fixed one, order included;
 * the rest call the name rules and path lookups directly. The current time and both age limits are
 * passed in, so a date counted back from kNow falls on a chosen side of a limit. The set of
 * orphaned application ids is an input too, and the candidates for it come from a separate pass
 * over the same tree.
 */
#include "panels/JunkClassifier.h"

#include "PanelTestTree.h"

#include <gtest/gtest.h>

#include <tuple>

namespace qv {
namespace {

using test::file;
using test::folder;
using test::NodeOptions;
using test::scanRoot;

using test::dated;
using test::kDay;
using test::kNow;

// Both ages are in seconds, the unit of Timestamp, so they can be subtracted from kNow directly.
constexpr double kReportAge = 30 * kDay;
constexpr double kCacheAge = 14 * kDay;

using Finding = std::tuple<std::string, JunkCategory, JunkConfidence>;

// Reduces items to comparable tuples but keeps their order and repeats, so an exact comparison
// also fails on a finding that is reordered or listed twice.
std::vector<Finding> findings(const std::vector<JunkItem>& items) {
    std::vector<Finding> result;
    for (const auto& item : items)
        result.emplace_back(item.node->name(), item.category, item.confidence);
    return result;
}

// One library that every rule finds something in, or deliberately nothing.
FileNodePtr fullLibrary() {
    // Entries come in pairs around a limit: a date of kNow minus the age minus 1 is one second too
    // old, while kNow minus the age is exactly on it and does not count as older. The order of
    // children matters, because the expected findings follow it. com.gone.App stands in both
    // Caches and Containers so that one orphan can be found twice.
    return folder(
        "Library",
        {folder("Logs", {file("system.log.0"), file("app.log"),
                         folder("DiagnosticReports",
                                {file("old.ips", dated(kNow - kReportAge - 1)),
                                 file("edge.ips", dated(kNow - kReportAge)), file("undated.ips")}),
                         file("a.b.log.3"), folder("rotated.log.7", {})}),
         folder("Saved Application State", {file("com.example.App.savedState"),
                                            file("com.example.Other.savedstate"), file("notes.txt")}),
         folder("Caches", {file("com.gone.App", dated(kNow)), file("stale", dated(kNow - kCacheAge - 1)),
                           file("edge", dated(kNow - kCacheAge)), file("undated"),
                           file("cafe\xcc\x81.App", dated(kNow))}),
         folder("Containers",
                {folder("com.gone.App", {}), folder("com.here.App", {}), folder(".com.gone.App", {}),
                 folder("7zip.tool", {}), folder("Backups", {}), folder("\xf0\x9d\x92\x9cpp.tool", {})}),
         folder("Developer",
                {folder("Xcode", {folder("DerivedData", {folder("Old-abc", {}, dated(kNow - kCacheAge - 1)),
                                                         folder("New-def", {}, dated(kNow))}),
                                  folder("iOS DeviceSupport", {folder("17.0", {})}),
                                  folder("watchOS DeviceSupport", {}),
                                  folder("tvOS DeviceSupport", {folder("16.1", {})})}),
                 folder("CoreSimulator", {folder("Caches", {folder("dyld", {})})})})});
}

// A scan rooted at the node itself.
FileNodePtr asRoot(FileNodePtr node, std::string_view path) {
    // Stores the path on the given node itself, where scanRoot would wrap the nodes in a new
    // folder. This lets the Library folder be the root of a scan.
    node->cacheUrl(path);
    return node;
}

JunkClassifier classifierFor(std::string_view library, NameSet orphans = {}) {
    // Time and ages are the same for each classifier built here, so the library path and the
    // orphan set are what a test varies.
    return JunkClassifier{JunkLibrary::inLibraryFolder(library), kNow, kReportAge, kCacheAge,
                          std::move(orphans)};
}

TEST(JunkClassifier, EveryRuleFindsItsItemsInRuleOrderWithTheirTiers) {
    using C = JunkCategory;
    using T = JunkConfidence;
    // keep.log.1 has the name of a rotated log but lies outside the library's Logs folder, so it
    // must not appear in the findings.
    auto root = scanRoot("/home/tester", {fullLibrary(), folder("Documents", {file("keep.log.1")})});
    // A name that is no application id goes by its age alone, even when the set names it.
    const auto classifier = classifierFor("/home/tester/Library", {"com.gone.App", "cafe\xcc\x81.App"});

    // The age plays a different part in each rule. edge.ips at exactly 30 days is still listed,
    // only as medium, while the cache entry edge at exactly 14 days is not listed at all. The same
    // holds for undated entries: the report is medium, the cache entry is left out. dyld is high
    // without a date. The decomposed cafe name is in the orphan set but is no application id, and
    // being fresh it is dropped.
    const std::vector<Finding> expected = {
        {"system.log.0", C::appLogs, T::high},
        {"app.log", C::appLogs, T::medium},
        {"old.ips", C::diagnosticReports, T::high},    // one second over the age
        {"edge.ips", C::diagnosticReports, T::medium}, // exactly the age is not older
        {"undated.ips", C::diagnosticReports, T::medium},
        {"a.b.log.3", C::appLogs, T::high},
        {"rotated.log.7", C::appLogs, T::high}, // a folder is judged by its name too
        {"com.example.App.savedState", C::savedAppState, T::high},
        {"com.gone.App", C::orphanedAppSupport, T::orphaned}, // whatever its age
        {"stale", C::appCaches, T::medium},
        {"com.gone.App", C::orphanedAppSupport, T::orphaned},
        {"Old-abc", C::xcodeDerivedData, T::medium},
        {"17.0", C::xcodeDeviceSupport, T::medium},
        {"16.1", C::xcodeDeviceSupport, T::medium},
        {"dyld", C::coreSimulatorCaches, T::high},
    };
    EXPECT_EQ(findings(classifier.classify(root)), expected);
}

TEST(JunkClassifier, WithoutOrphansNoContainerIsListedAndCachesGoByAgeAlone) {
    using C = JunkCategory;
    using T = JunkConfidence;
    auto root = scanRoot("/home/tester", {fullLibrary()});
    std::vector<Finding> found = findings(classifierFor("/home/tester/Library").classify(root));
    std::vector<Finding> fromCachesAndContainers;
    // Narrowed to the two categories that an orphan set can influence. The cached com.gone.App is
    // dated kNow, so without the set it is too fresh to be listed and stale alone remains.
    for (const auto& f : found)
        if (std::get<1>(f) == C::orphanedAppSupport || std::get<1>(f) == C::appCaches)
            fromCachesAndContainers.push_back(f);
    EXPECT_EQ(fromCachesAndContainers, (std::vector<Finding>{{"stale", C::appCaches, T::medium}}));
}

TEST(JunkClassifier, AnXcodeFolderWithoutDerivedDataStillGivesItsDeviceSupport) {
    // DerivedData and DeviceSupport are siblings under Xcode, so a missing first folder must not
    // end the search for the second.
    auto root = scanRoot(
        "/home/tester",
        {folder("Library",
                {folder("Developer", {folder("Xcode", {folder("iOS DeviceSupport", {file("15.2")})})})})});
    EXPECT_EQ(findings(classifierFor("/home/tester/Library").classify(root)),
              (std::vector<Finding>{{"15.2", JunkCategory::xcodeDeviceSupport, JunkConfidence::medium}}));
}

TEST(JunkClassifier, TheLibraryIsFoundFromTheRootDownButNotFromInsideOrBeside) {
    struct Case {
        const char* rootPath;
        FileNodePtr root;
        bool findsLibrary;
    };
    auto home = [] { return folder("tester", {fullLibrary()}); };
    // The library is located by path, not by name: the trees under /media/usb and /home/other
    // contain the same folders but lie elsewhere. A root of /home/tester/Library/Caches is already
    // below the library, so the library node itself is not in that tree.
    const Case cases[] = {
        {"/", scanRoot("/", {folder("home", {home()})}), true},
        {"/home/tester", scanRoot("/home/tester", {fullLibrary()}), true},
        {"/home/tester/", scanRoot("/home/tester/", {fullLibrary()}), true},
        {"/home/tester/Library", asRoot(fullLibrary(), "/home/tester/Library"), true},
        {"/home/tester/Library/Caches", scanRoot("/home/tester/Library/Caches", {file("stale", dated(0))}),
         false},
        {"/media/usb", scanRoot("/media/usb", {home()}), false},
        {"/home/other", scanRoot("/home/other", {fullLibrary()}), false},
    };
    for (const Case& c : cases) {
        // The lookup gives a null pointer when the path does not lead to a node of this tree.
        FileNodePtr library = JunkClassifier::node("/home/tester/Library", c.root);
        EXPECT_EQ(bool(library), c.findsLibrary) << c.rootPath;
        if (library) {
            EXPECT_EQ(library->name(), "Library") << c.rootPath;
        }
        // Finding the library and finding junk go together: a root without the library node gives
        // an empty list, even when it holds a very old cache entry.
        EXPECT_EQ(classifierFor("/home/tester/Library").classify(c.root).empty(), !c.findsLibrary)
            << c.rootPath;
    }
    auto root = scanRoot("/home/tester", {fullLibrary()});
    // The root's own path returns the root node, and doubled or trailing slashes make no
    // difference.
    EXPECT_EQ(JunkClassifier::node("/home/tester", root), root);
    EXPECT_EQ(JunkClassifier::node("/home//tester/", root), root);
    EXPECT_EQ(JunkClassifier::node("/home", root), nullptr) << "above the root";
    EXPECT_EQ(JunkClassifier::node("/home/tester/Library/Nope", root), nullptr);
}

TEST(JunkClassifier, LookupsCompareNamesAsRawBytes) {
    // Both spellings of one name can stand side by side here, as can names that are not UTF-8.
    auto nfc = folder("caf\xc3\xa9", {}), nfd = folder("cafe\xcc\x81", {});
    auto ff = folder("a\xff", {}), fe = folder("a\xfe", {});
    auto root = scanRoot("/v", {nfc, nfd, ff, fe});
    // The two spellings are different bytes, C3 A9 against 65 CC 81. A lookup that normalised
    // names could not tell these folders apart, so the nodes themselves are compared.
    EXPECT_EQ(JunkClassifier::node("/v/cafe\xcc\x81", root), nfd);
    EXPECT_EQ(JunkClassifier::node("/v/caf\xc3\xa9", root), nfc);
    // FF and FE are both invalid in UTF-8. Decoding them with a replacement character would make
    // the two names equal.
    EXPECT_EQ(JunkClassifier::child("a\xfe", *root), fe);
    EXPECT_EQ(JunkClassifier::child("a\xff", *root), ff);
    // Case counts in the lookup too.
    EXPECT_EQ(JunkClassifier::child("A\xff", *root), nullptr);
}

TEST(JunkClassifier, LogNamesAreHighOnlyWhenRotatedOrCompressed) {
    // A name is high when its last part is gz, bz2 or a whole number and what stands before it
    // ends in .log. So .log.1 passes, while log.1 lacks the dot and x.log.gz.1 has gz in front of
    // the number. The number may carry one sign and must fit a signed 64-bit integer:
    // 9223372036854775807 is high, one more is medium. Spaces and trailing letters spoil it.
    const std::pair<const char*, JunkConfidence> cases[] = {
        {"system.log.0", JunkConfidence::high},
        {"a.b.log.3", JunkConfidence::high},
        {".log.1", JunkConfidence::high},
        {"app.log.gz", JunkConfidence::high},
        {"app.log.bz2", JunkConfidence::high},
        {"x.log.+1", JunkConfidence::high},
        {"x.log.-3", JunkConfidence::high},
        {"x.log.9223372036854775807", JunkConfidence::high},
        {"x.log.-9223372036854775808", JunkConfidence::high},
        {"app.log", JunkConfidence::medium},
        {"log.1", JunkConfidence::medium},
        {"x.LOG.1", JunkConfidence::medium},
        {"x.log.", JunkConfidence::medium},
        {"x.log.1a", JunkConfidence::medium},
        {"x.log. 1", JunkConfidence::medium},
        {"x.log.1 ", JunkConfidence::medium},
        {"x.log.+", JunkConfidence::medium},
        {"x.log.+-1", JunkConfidence::medium},
        {"x.log.99999999999999999999", JunkConfidence::medium},
        {"x.log.9223372036854775808", JunkConfidence::medium},
        {"x.log.-9223372036854775809", JunkConfidence::medium},
        {"x.log.\xd9\xa1", JunkConfidence::medium}, // an Arabic-Indic digit is not 0-9
        {"x.log.gz.1", JunkConfidence::medium},
        {"..", JunkConfidence::medium},
        {"", JunkConfidence::medium},
    };
    for (const auto& [name, confidence] : cases)
        EXPECT_EQ(JunkClassifier::logConfidence(name), confidence) << name;
}

TEST(JunkClassifier, ApplicationIDsAreReverseDNSNamesOfAtLeastThreeElements) {
    // Elements are split at dots, must not be empty and may hold ASCII letters, digits,
    // underscores and hyphens, but may not start with a digit. gstreamer-1.0 splits into
    // gstreamer-1 and 0, which is too few elements and ends in a digit. This keeps versioned cache
    // names from being taken for applications.
    const std::pair<const char*, bool> cases[] = {
        {"com.example.App", true},
        {"org.gnome.Maps", true},
        {"io.github.some_user.Tool-2", true},
        {"org.freedesktop.Platform.GL.default", true},
        {"_x.y.z", true},
        {"gstreamer-1.0", false},
        {"gegl-0.4", false},
        {"icon-cache.kcache", false},
        {"mesa_shader_cache", false},
        {"com.example", false}, // two elements
        {"org..App", false},
        {"org.example.", false},
        {".org.example.App", false},
        {"org.3d.App", false}, // an element starts with a digit
        {"7zip.tool.x", false},
        {"org.ex ample.App", false},
        {"org.ex\xc3\xa4mple.App", false}, // not ASCII
        {"\xf0\x9d\x92\x9cpp.tool.x", false},
        {"org.example.App\xff", false},
        {"Backups", false},
        {"", false},
    };
    for (const auto& [name, looks] : cases)
        EXPECT_EQ(JunkClassifier::looksLikeApplicationID(name), looks) << name;
}

TEST(JunkClassifier, CandidatesComeFromContainersThenCachesWithRepeatsKept) {
    auto root = scanRoot("/home/tester", {fullLibrary()});
    // The containers give com.gone.App and com.here.App, then the caches give com.gone.App again.
    // Names such as 7zip.tool, Backups and .com.gone.App fail the application id rule and are left
    // out.
    EXPECT_EQ(JunkClassifier::bundleIdentifierFolderNames(
                  root, JunkLibrary::inLibraryFolder("/home/tester/Library")),
              (std::vector<std::string>{"com.gone.App", "com.here.App", "com.gone.App"}));
    // A library path that is not in the tree gives no candidates.
    EXPECT_TRUE(JunkClassifier::bundleIdentifierFolderNames(root, JunkLibrary::inLibraryFolder("/elsewhere"))
                    .empty());
}

TEST(JunkClassifier, OnThisSystemTheCachesAndApplicationDataFoldersStandForTheLibrary) {
    const JunkLibrary plain = JunkLibrary::forHome("/home/tester", nullptr);
    EXPECT_EQ(plain.anchor, "/home/tester");
    EXPECT_EQ(plain.caches, "/home/tester/.cache");
    EXPECT_EQ(plain.containers, "/home/tester/.var/app");
    // The three folders without a counterpart here have empty paths, and the rules that depend on
    // them find nothing.
    EXPECT_TRUE(plain.logs.empty());
    EXPECT_TRUE(plain.savedApplicationState.empty());
    EXPECT_TRUE(plain.developer.empty());
    // The second argument replaces the default cache folder only when it is an absolute path. A
    // null pointer, a relative path and an empty text all fall back to .cache below the home
    // folder.
    EXPECT_EQ(JunkLibrary::forHome("/home/tester", "relative/cache").caches, "/home/tester/.cache");
    EXPECT_EQ(JunkLibrary::forHome("/home/tester", "").caches, "/home/tester/.cache");
    EXPECT_EQ(JunkLibrary::forHome("/home/tester", "/var/cache/tester").caches, "/var/cache/tester");
    EXPECT_TRUE(JunkLibrary::forHome("", nullptr).anchor.empty());

    using C = JunkCategory;
    using T = JunkConfidence;
    // Builds new nodes on each call, so the trees scanned below share none.
    auto home = [] {
        return std::vector<FileNodePtr>{
            folder(".cache",
                   {folder("thumbnails", {}, dated(kNow - kCacheAge - 1)),
                    folder("org.gone.Maps", {}, dated(kNow)), folder("fontconfig", {}, dated(kNow))}),
            folder(".var", {folder("app", {folder("org.gone.Maps", {}), folder("org.here.Editor", {})})}),
            folder("Library", {folder("Logs", {file("x.log.1")})})};
    };
    // thumbnails is one second past the cache age and goes by age; org.gone.Maps is fresh and
    // listed only because it is in the orphan set, once for its cache and once for its data.
    // fontconfig is fresh and not in the set, so it is absent.
    const JunkClassifier classifier{plain, kNow, kReportAge, kCacheAge, {"org.gone.Maps"}};
    EXPECT_EQ(findings(classifier.classify(scanRoot("/home/tester", home()))),
              (std::vector<Finding>{{"thumbnails", C::appCaches, T::medium},
                                    {"org.gone.Maps", C::orphanedAppSupport, T::orphaned},
                                    {"org.gone.Maps", C::orphanedAppSupport, T::orphaned}}))
        << "a folder named Library means nothing here";
    EXPECT_EQ(JunkClassifier::bundleIdentifierFolderNames(scanRoot("/home/tester", home()), plain),
              (std::vector<std::string>{"org.gone.Maps", "org.here.Editor", "org.gone.Maps"}));
    // The root is the configured cache folder, yet nothing is found, because the anchor
    // /home/tester lies above it.
    EXPECT_TRUE(classifier.classify(asRoot(home()[0], "/home/tester/.cache")).empty())
        << "a scan of the cache folder alone does not hold the home folder";
}

TEST(JunkCategory, RawValuesAreTheCaseNames) {
    const char* const names[] = {
        "appLogs",          "diagnosticReports",  "savedAppState",       "appCaches",
        "xcodeDerivedData", "xcodeDeviceSupport", "coreSimulatorCaches", "orphanedAppSupport"};
    // The names array follows the order of kAllJunkCategories, so a reordered list fails here even
    // when the strings are unchanged.
    for (size_t i = 0; i < kAllJunkCategories.size(); ++i) {
        EXPECT_EQ(rawValue(kAllJunkCategories[i]), names[i]);
        EXPECT_EQ(junkCategoryFromRawValue(names[i]), kAllJunkCategories[i]);
    }
    EXPECT_EQ(junkCategoryFromRawValue("AppLogs"), std::nullopt);
    // The tiers can be compared, with high lowest and orphaned highest.
    EXPECT_LT(JunkConfidence::high, JunkConfidence::medium);
    EXPECT_LT(JunkConfidence::medium, JunkConfidence::orphaned);
}

} // namespace
} // namespace qv
