/*
 * Checks how byte paths turn into file URIs and parent folders, and how DesktopFileRevealer falls
 * back when no file manager answers. FakeDesktop supplies the backend: it records what is shown or
 * opened and keeps the reply callback, so a test gives the answer itself, as yes or no and as late
 * as it likes.
 */
#include "platform/qt/FileRevealer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace qv {
namespace {

TEST(FileRevealer, UrisKeepEveryByteOfThePath) {
    struct Case {
        std::string path;
        const char* uri;
    } cases[] = {
        {"/home/me/a b.txt", "file:///home/me/a%20b.txt"},
        {"/tmp/caf\xe9", "file:///tmp/caf%E9"}, // Latin-1 name, not UTF-8
        {"/tmp/\xc3\xa9t\xc3\xa9", "file:///tmp/%C3%A9t%C3%A9"},
        {"/x/#?%;", "file:///x/%23%3F%25%3B"},
        {"/", "file:///"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileUriForPath(c.path), QString::fromLatin1(c.uri)) << c.path;
}

TEST(FileRevealer, ParentFolderIsEverythingBeforeTheLastComponent) {
    struct Case {
        const char* path;
        const char* parent;
    } cases[] = {
        {"/a/b/c", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"}, {"/a//b", "/a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parentFolderPath(c.path), c.parent) << c.path;
}

// The backend's lambdas capture this object, so it has to outlive the revealer and a reply still
// to come. Only the latest reply is kept.
struct FakeDesktop {
    std::vector<QStringList> shown;
    std::vector<QUrl> opened;
    std::function<void(bool)> pendingReply;

    DesktopFileRevealer::Backend backend() {
        DesktopFileRevealer::Backend b;
        b.showItems = [this](const QStringList& uris, std::function<void(bool)> done) {
            shown.push_back(uris);
            pendingReply = std::move(done);
        };
        b.openFolder = [this](const QUrl& url) { opened.push_back(url); };
        return b;
    }
};

TEST(FileRevealer, AFileManagerThatShowsTheItemIsAllThatHappens) {
    FakeDesktop desktop;
    DesktopFileRevealer revealer(desktop.backend());
    revealer.reveal("/home/me/report.pdf");
    ASSERT_EQ(desktop.shown.size(), 1u);
    EXPECT_EQ(desktop.shown[0], QStringList{QStringLiteral("file:///home/me/report.pdf")});
    desktop.pendingReply(true);
    EXPECT_TRUE(desktop.opened.empty());
}

TEST(FileRevealer, WithoutAFileManagerTheParentFolderOpensNeverTheItem) {
    FakeDesktop desktop;
    {
        DesktopFileRevealer revealer(desktop.backend());
        revealer.reveal("/tmp/caf\xe9/run.sh");
    }
    // The answer may come after the revealer is gone.
    desktop.pendingReply(false);
    ASSERT_EQ(desktop.opened.size(), 1u);
    // The item run.sh is dropped and its parent /tmp/caf\xe9 is opened. The encoded form is
    // compared because the lone byte E9 is not valid UTF-8 and shows reliably only as %E9.
    EXPECT_EQ(desktop.opened[0].toEncoded(), QByteArray("file:///tmp/caf%E9"));
    EXPECT_TRUE(desktop.opened[0].isLocalFile());
}

} // namespace
} // namespace qv
