/*
 * Pins down how a file name turns into a category: the extension is cut from the name, wrapped in
 * an ExtensionKey and looked up in a fixed table, and what the table lacks becomes other. The raw
 * strings are checked in both directions, the table is checked for its shape, and whole names are
 * sent through the helper below. The last test leaves the helper out and shows that the text
 * lookup alone does not fold case, so upper-case names depend on the steps before it.
 */
#include "panels/FileCategory.h"
#include "model/core/Paths.h"

#include "model/core/FileNode.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

namespace qv {
namespace {

// The category a file gets from its name, the way the categories model derives it.
FileCategory categoryOfName(std::string_view name) {
    return categoryForExtension(ExtensionKey(pathExtension(name)));
}

TEST(FileCategory, RawValuesAreTheCaseNamesAndOnlyTheyConstructACategory) {
    const char* const names[] = {"applications", "photos",    "videos", "audio", "documents",
                                 "archives",     "developer", "system", "other"};
    // Fatal on purpose: the loop indexes names by the position in kAllFileCategories, so a longer
    // category list would read past the array.
    ASSERT_EQ(std::size(names), kAllFileCategories.size());
    for (size_t i = 0; i < kAllFileCategories.size(); ++i) {
        EXPECT_EQ(rawValue(kAllFileCategories[i]), names[i]);
        EXPECT_EQ(fileCategoryFromRawValue(names[i]), kAllFileCategories[i]);
    }
    for (std::string_view wrong : {"Photos", "photos ", "", "Other", "app"})
        EXPECT_EQ(fileCategoryFromRawValue(wrong), std::nullopt) << wrong;
}

TEST(FileCategory, EveryExtensionIsInExactlyOneListAndEachListKeepsItsLength) {
    const auto table = fileCategoryExtensionTable();
    EXPECT_EQ(table.size(), 184u);
    std::map<FileCategory, int> perCategory;
    std::set<std::string_view> seen;
    for (const auto& [extension, category] : table) {
        // insert reports false for a text already in the set, which is how a duplicate extension
        // is caught and named.
        EXPECT_TRUE(seen.insert(extension).second) << extension;
        EXPECT_NE(category, FileCategory::other) << extension;
        ++perCategory[category];
    }
    // A list that lost an entry to a later list would come out short here.
    const std::map<FileCategory, int> expected = {
        {FileCategory::applications, 4}, {FileCategory::photos, 25},    {FileCategory::videos, 16},
        {FileCategory::audio, 16},       {FileCategory::documents, 26}, {FileCategory::archives, 19},
        {FileCategory::developer, 56},   {FileCategory::system, 22}};
    // The eight counts add up to the 184 above (4+25+16+16+26+19+56+22), so an added extension
    // changes both numbers. Comparing whole maps also fails when a category is present on one side
    // only.
    EXPECT_EQ(perCategory, expected);
}

TEST(FileCategory, NamesFindTheirCategoryByTheirLastExtensionInLowerCase) {
    // The last dot decides: backup.tar.gz is looked up as gz. The match is on the whole extension,
    // so sqlite-wal finds nothing. Overlong, accented and invalid UTF-8 extensions must end in
    // other as well.
    const std::pair<const char*, FileCategory> cases[] = {
        {"REPORT.PDF", FileCategory::documents},
        {"backup.tar.gz", FileCategory::archives},
        {"photo", FileCategory::other},
        {".bashrc", FileCategory::other}, // a dot file has no extension
        {".zip", FileCategory::other},
        {"file.", FileCategory::other},
        {"slides.key", FileCategory::documents},
        {"module.o", FileCategory::developer},
        {"lib.a", FileCategory::developer},
        {"header.h", FileCategory::developer},
        {"Parser.kt", FileCategory::developer},
        {"old.z", FileCategory::archives},
        {"system.log", FileCategory::system},
        {"index.db", FileCategory::system},
        {"store.sqlite-wal", FileCategory::other},
        {"Window.savedState", FileCategory::system},
        {"Photos Library.photoslibrary", FileCategory::other},
        {"Movie.imovielibrary", FileCategory::videos},
        {"Song.logicx", FileCategory::audio},
        {"Tool.framework", FileCategory::developer},
        {"App.xcodeproj", FileCategory::developer},
        {"Driver.kext", FileCategory::system},
        {"Installer.pkg", FileCategory::applications},
        {"clip.M2TS", FileCategory::videos},
        {"x.averyveryverylongextension", FileCategory::other},
        {"caf\xc3\xa9.p\xc3\xa9", FileCategory::other},
        {"bytes.\xff\xfe", FileCategory::other},
    };
    for (const auto& [name, category] : cases)
        EXPECT_EQ(categoryOfName(name), category) << name;
}

TEST(FileCategory, TheTextLookupNeverChangesCase) {
    EXPECT_EQ(categoryForExtension("pdf"), FileCategory::documents);
    EXPECT_EQ(categoryForExtension("PDF"), FileCategory::other);
    EXPECT_EQ(categoryForExtension(""), FileCategory::other);
    EXPECT_EQ(categoryForExtension(" pdf"), FileCategory::other);
}

} // namespace
} // namespace qv
