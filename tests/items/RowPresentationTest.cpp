/*
 * Checks how a node becomes an icon, a kind, a name, a tooltip and a date for its row. The icon
 * and kind cases use nodes with no file behind them, which works because the answer comes from the
 * name and the directory flag. One case puts a real FIFO behind a node and uses time as its
 * evidence: a call that opened it for reading would block and overrun the limit.
 */
#include "ItemFixtures.h"
#include "support/TempDir.h"

#include "items/RowPresentation.h"

#include <QTextDocument>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qv {
namespace {

using test::makeNode;

struct IconKeyCase {
    const char* name;
    bool isDirectory;
    const char* key;
};

class IconKeyTest : public ::testing::TestWithParam<IconKeyCase> {};

// The directory flag picks the prefix and the last extension the rest: notes.pdf gives f:pdf as a
// file, Archive.pdf gives d:pdf as a folder, and backup.tar.gz gives f:gz.
TEST_P(IconKeyTest, KeyIsKindAndLowerCasedExtension) {
    const auto& c = GetParam();
    EXPECT_EQ(iconKey(*makeNode({.name = c.name, .isDirectory = c.isDirectory})), QString::fromUtf8(c.key));
}

INSTANTIATE_TEST_SUITE_P(
    Names, IconKeyTest,
    ::testing::Values(IconKeyCase{"Report.PDF", false, "f:pdf"}, IconKeyCase{"notes.pdf", false, "f:pdf"},
                      IconKeyCase{"Archive.pdf", true, "d:pdf"}, IconKeyCase{"backup.tar.gz", false, "f:gz"},
                      IconKeyCase{"Makefile", false, ""}, IconKeyCase{"Applications", true, ""},
                      IconKeyCase{".bashrc", false, ""}, IconKeyCase{"file.", false, ""},
                      IconKeyCase{"Tool.app", true, "d:app"}));

TEST(RowIconTest, SameKeySharesOneImageAndNamesWithoutExtensionGetTheGenericOnes) {
    const QIcon upper = icon(*makeNode({.name = "Report.PDF"}));
    const QIcon lower = icon(*makeNode({.name = "notes.pdf"}));
    EXPECT_FALSE(upper.isNull());
    // Equal cache keys mean that both icons share the same data; comparing pixels would also pass
    // for two separate copies.
    EXPECT_EQ(upper.cacheKey(), lower.cacheKey());
    const QIcon folderPdf = icon(*makeNode({.name = "Archive.pdf", .isDirectory = true}));
    // The extension is the same but the node is a folder, so a cache that went by extension alone
    // would fail here.
    EXPECT_NE(folderPdf.cacheKey(), upper.cacheKey());
    EXPECT_EQ(icon(*makeNode({.name = "Makefile"})).cacheKey(), genericFileIcon().cacheKey());
    EXPECT_EQ(icon(*makeNode({.name = "Applications", .isDirectory = true})).cacheKey(),
              genericFolderIcon().cacheKey());
    EXPECT_FALSE(genericFileIcon().pixmap(16, 16).isNull());
    EXPECT_FALSE(genericFolderIcon().pixmap(16, 16).isNull());
}

TEST(KindTextTest, FolderKnownUnknownAndNoExtension) {
    EXPECT_EQ(kindText(*makeNode({.name = "photos.png", .isDirectory = true})), "Folder");
    EXPECT_EQ(kindText(*makeNode({.name = "archive.xyzzyq"})), "XYZZYQ File");
    EXPECT_EQ(kindText(*makeNode({.name = "README"})), "File");
    // The leading dot of .profile starts no extension, or the kind would read "PROFILE File".
    EXPECT_EQ(kindText(*makeNode({.name = ".profile"})), "File");
    const QString png = kindText(*makeNode({.name = "Shot.PNG"}));
    EXPECT_FALSE(png.isEmpty());
    EXPECT_NE(png, "PNG File") << "the type database knows PNG images";
}

// A FIFO would block whoever opens it, and a device could be anything: icons and kinds are
// decided by the name alone, so neither call may open the node's file.
TEST(RowPresentationFileAccessTest, IconAndKindNeverOpenTheNodesFile) {
    test::TempDir dir;
    const std::string fifo = dir / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FileNodePtr folder = test::makeFolder({{.name = "pipe.txt"}, {.name = "other.fifoext"}}, {}, dir.path());
    // Unblocks a reader, should one open the FIFO, so a failing test ends instead of hanging.
    std::promise<void> finished;
    // Runs beside the loop because a thread stuck in an open cannot time itself out. It waits at
    // most three seconds for the loop to end.
    std::thread watchdog([&, done = finished.get_future()] {
        if (done.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
            return;
        // With O_NONBLOCK, opening a FIFO for writing fails at once when there is no reader, so
        // the watchdog cannot hang itself. If a reader is waiting, the open succeeds and lets it
        // go on.
        int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    const auto start = std::chrono::steady_clock::now();
    for (const FileNodePtr& child : folder->children()) {
        (void)icon(*child);
        (void)kindText(*child);
        (void)iconKey(*child);
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // Set before the join, which would otherwise last until the watchdog's three seconds are up.
    finished.set_value();
    watchdog.join();
    // The limit is below the watchdog's three seconds, so a call that blocked and was then
    // released still fails here.
    EXPECT_LT(elapsed, std::chrono::seconds(2));
}

TEST(DisplayTextTest, AwkwardNamesStayOneLineOfPlainText) {
    struct Case {
        std::string bytes;
        QString expected;
    };
    // A line break and each undecodable byte become U+FFFD, so FF FE gives two of them. Valid text
    // is left as it is: an e followed by a combining accent is not merged into one character.
    const std::vector<Case> cases = {
        {"<b>x</b>", QStringLiteral("<b>x</b>")},
        {"\xF0\x9F\x98\x80 smile", QString::fromUtf8("\xF0\x9F\x98\x80 smile")},
        {"\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt", QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt")},
        {"e\xCC\x81t\xC3\xA9", QString::fromUtf8("e\xCC\x81t\xC3\xA9")},
        {"bad\xFF\xFEname", QStringLiteral("bad\uFFFD\uFFFDname")},
        {"two\nlines", QStringLiteral("two\uFFFDlines")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(displayText(c.bytes), c.expected) << c.bytes;
    const std::string longName(255, 'n');
    // The name comes back whole, so displayName must not shorten it.
    EXPECT_EQ(displayName(*makeNode({.name = longName})).size(), 255);
}

TEST(PlainToolTipTest, MarkupInNamesIsShownAsWritten) {
    EXPECT_EQ(plainToolTip("/home/alex/notes.txt"), "/home/alex/notes.txt");
    const QString escaped = plainToolTip("/home/<b>x</b>");
    EXPECT_TRUE(escaped.contains("&lt;b&gt;x&lt;/b&gt;"));
    // Rendering the escaped text as HTML has to give back the path character for character, which
    // proves that the tags count as text.
    QTextDocument document;
    document.setHtml(escaped);
    EXPECT_EQ(document.toPlainText(), "/home/<b>x</b>");
}

TEST(ModificationTextTest, MissingDateIsADashAndSortsAsZero) {
    FileNodePtr undated = makeNode({.name = "a"});
    EXPECT_EQ(modificationDateText(*undated), QStringLiteral("\u2014"));
    EXPECT_EQ(modificationSortKey(*undated), 0);
    FileNodePtr dated = makeNode({.name = "b", .modificationDate = 1700000000.5});
    // The key keeps the half second, so files changed within the same second can still be ordered.
    EXPECT_EQ(modificationSortKey(*dated), 1700000000.5);
    EXPECT_FALSE(modificationDateText(*dated).isEmpty());
    EXPECT_NE(modificationDateText(*dated), QStringLiteral("\u2014"));
    // The longer text has to begin with the date alone, so both agree on the day and its format.
    EXPECT_TRUE(mediumDateTimeText(1700000000).startsWith(mediumDateText(1700000000)));
}

} // namespace
} // namespace qv
