/*
 * Checks the information sheet for a node, first as data and then as a window. The row tests ask
 * which label and value pairs are produced for nodes with different attributes. The view tests
 * build the sheet and find its parts by object name, so those names are part of what is tested.
 * The sheet never closes itself: it reports each wish to close through the callback given to it,
 * and the host acts on that.
 */
#include "ItemFixtures.h"

#include "items/ItemInfoView.h"
#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace qv {
namespace {

// Prefixes a label with "-" where a divider comes before it, so one list checks both the order and
// the grouping of rows.
std::vector<std::string> labelsOf(const FileNode& node) {
    std::vector<std::string> labels;
    for (const ItemInfoRow& row : itemInfoRows(node))
        labels.push_back((row.hasDividerBefore ? "-" : "") + row.label.toStdString());
    return labels;
}

TEST(ItemInfoRowsTest, RowsShownOnlyWhereTheyApply) {
    // Each node adds one attribute to the plain one, apart from "everything". Where no logical
    // size is given, the fixture uses the allocated size.
    FileNodePtr folder = test::makeFolder({
        {.name = "plain", .allocatedSize = 4096},
        {.name = "dated", .allocatedSize = 4096, .modificationDate = 1700000000},
        {.name = "clone",
         .allocatedSize = 0,
         .modificationDate = 1700000000,
         .sharesStorage = true,
         .logicalSize = 5000},
        {.name = "holder", .allocatedSize = 8192, .sharesStorage = true},
        {.name = "everything",
         .allocatedSize = 1,
         .isHidden = true,
         .modificationDate = 1,
         .cloudStatus = CloudStatus::cloudPlaceholder,
         .isRestricted = true},
        {.name = "downloaded", .allocatedSize = 1, .cloudStatus = CloudStatus::cloudDownloaded},
    });
    const auto c = test::childrenOf(folder);
    using V = std::vector<std::string>;
    EXPECT_EQ(labelsOf(*c[0]), (V{"Name", "Path", "-Logical Size", "Allocated Size"}));
    EXPECT_EQ(labelsOf(*c[1]), (V{"Name", "Path", "-Logical Size", "Allocated Size", "-Modified"}));
    EXPECT_EQ(labelsOf(*c[2]),
              (V{"Name", "Path", "-Logical Size", "Allocated Size", "Shared storage", "-Modified"}));
    EXPECT_EQ(labelsOf(*c[3]), (V{"Name", "Path", "-Logical Size", "Allocated Size", "Shared storage"}));
    // A timestamp of 1 still yields a Modified row: the row depends on a date being set, not on
    // its value.
    EXPECT_EQ(labelsOf(*c[4]), (V{"Name", "Path", "-Logical Size", "Allocated Size", "-Modified", "Cloud",
                                  "Hidden", "Restricted"}));

    // Returns a marker text for a missing row, so a failed comparison shows what went wrong.
    auto value = [](const FileNode& node, const char* label) {
        for (const ItemInfoRow& row : itemInfoRows(node))
            if (row.label == label)
                return row.value;
        return QStringLiteral("<absent>");
    };
    // "clone" shares its storage and has 0 bytes allocated, so the zero is put into words.
    // "holder" shares storage too but has 8192 bytes allocated and keeps its number.
    EXPECT_EQ(value(*c[2], "Allocated Size"), "None of its own");
    EXPECT_EQ(value(*c[2], "Logical Size"), byteCountText(5000));
    EXPECT_EQ(value(*c[3], "Allocated Size"), byteCountText(8192));
    EXPECT_EQ(value(*c[4], "Cloud"), "Placeholder (not downloaded)");
    EXPECT_EQ(value(*c[5], "Cloud"), "Downloaded locally");
    EXPECT_EQ(value(*c[4], "Hidden"), "Yes");
    EXPECT_EQ(value(*c[0], "Path"), "/fixture/folder/plain");
    EXPECT_TRUE(value(*c[2], "Shared storage").startsWith("This data is stored once"));
}

TEST(ItemInfoViewTest, PathsAndNamesArePlainTextAndDoneOrEscapeDismiss) {
    // The name holds markup, accented letters and an emoji. If a label took it for rich text, the
    // tags would be interpreted instead of shown.
    FileNodePtr folder = test::makeFolder({{.name = "<b>bold</b> caf\xC3\xA9 \xF0\x9F\x98\x80"}}, {},
                                          "/tmp/with space/d\xC3\xA9j\xC3\xA0");
    FileNodePtr node = test::childrenOf(folder)[0];
    int dismissed = 0;
    ItemInfoView sheet(node, [&] { ++dismissed; });
    auto* path = sheet.findChild<SelectableTextView*>("Path");
    ASSERT_TRUE(path);
    EXPECT_EQ(
        path->text(),
        QString::fromUtf8("/tmp/with space/d\xC3\xA9j\xC3\xA0/<b>bold</b> caf\xC3\xA9 \xF0\x9F\x98\x80"));
    auto* title = sheet.findChild<ClampedTextLabel*>("title");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(), QString::fromUtf8("<b>bold</b> caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_EQ(sheet.findChild<QLabel*>("symbol")->accessibleName(), "doc");

    sheet.show();
    auto* done = sheet.findChild<QPushButton*>();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->text(), "Done");
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    // The sheet is still open after Done, so Escape reaches it and raises the count from 1 to 2.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 2);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(dismissed, 2) << "Done has no keyboard shortcut";
    EXPECT_TRUE(sheet.isVisible()) << "only the host closes the sheet";
}

// Twelve folders of 60 letters plus their slashes give 732 characters, and "/tmp" and "/f" bring
// the path to 738.
TEST(ItemInfoViewTest, SizeLimitsAndAVeryLongPathWrapsToFourLines) {
    std::string location = "/tmp";
    for (int i = 0; i < 12; ++i)
        location += "/" + std::string(60, char('a' + i));
    FileNodePtr folder = test::makeFolder({{.name = "f", .isDirectory = true}}, {}, location);
    ItemInfoView sheet(test::childrenOf(folder)[0], [] {});
    EXPECT_EQ(sheet.minimumWidth(), 400);
    EXPECT_EQ(sheet.minimumHeight(), 260);
    EXPECT_EQ(sheet.maximumWidth(), 520);
    // Either form of modality is accepted.
    EXPECT_TRUE(sheet.isModal() || sheet.windowModality() == Qt::WindowModal);
    EXPECT_EQ(sheet.findChild<QLabel*>("symbol")->accessibleName(), "folder");
    // Wrapping depends on the width of the text, so the sheet is shown before its lines are
    // counted.
    sheet.show();
    auto* path = sheet.findChild<SelectableTextView*>("Path");
    EXPECT_EQ(path->shownLineCount(), 4);
}

} // namespace
} // namespace qv
