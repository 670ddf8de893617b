/*
 * Checks the two sheets shown around the first start, FullDiskAccessOnboardingView and
 * MoveToApplicationsView, and the rules by which detectInstallLocation sorts a program path. The
 * sheets report through callbacks and leave closing to their host, so the tests count the calls
 * and check separately whether the sheet is still visible. The opener for links and the quit
 * action are replaced by lambdas, which keeps a test from reaching the desktop or ending the
 * program. The location rules run as a table of named cases.
 */
#include "ShellTestAccess.h"

#include "shell/InstallLocation.h"
#include "shell/OnboardingViews.h"

#include <QCloseEvent>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Shows the sheet as the main window would, then tries the two ways of closing it that the
// sheet must ignore: Escape, and the window system's close (the title bar's button), which
// arrives as a spontaneous close event.
template <class Sheet> void expectOnlyItsButtonsEndIt(Sheet& sheet) {
    // open returns at once and leaves the test in control, where exec would block until the sheet
    // was closed.
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible()) << "Escape";
    QCloseEvent fromTitleBar;
    QSpontaneKeyEvent::setSpontaneous(&fromTitleBar);
    // Handed to the sheet directly: sending it through the application would clear the
    // spontaneous flag.
    static_cast<QObject&>(sheet).event(&fromTitleBar);
    // A close event starts out accepted, so this is false only if the sheet itself refused it.
    EXPECT_FALSE(fromTitleBar.isAccepted()) << "the title bar's close";
    EXPECT_TRUE(sheet.isVisible());
    // The host's own close goes through.
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
}

TEST(FullDiskAccessOnboarding, OpeningTheSettingsDismissesEvenWhenTheLinkFails) {
    // Both callbacks write to one list, so it shows their order and not only that they ran.
    std::vector<std::string> calls;
    const QUrl link("settings:privacy");
    FullDiskAccessOnboardingView sheet([&] { calls.push_back("dismiss"); }, link);
    // Returning false plays a link that the desktop could not open.
    ShellTestAccess::setUrlOpener(sheet, [&](const QUrl& url) {
        calls.push_back("open " + url.toString().toStdString());
        return false;
    });
    QPushButton* open = ShellTestAccess::openSettingsButton(sheet);
    ASSERT_NE(open, nullptr);
    // Qt reads a single ampersand in a button's text as the mark of a shortcut key; the doubled
    // one shows as a plain ampersand.
    EXPECT_EQ(open->text(), "Open Privacy && Security Settings");
    open->click();
    EXPECT_EQ(calls, (std::vector<std::string>{"open settings:privacy", "dismiss"}));
    ShellTestAccess::continueButton(sheet)->click();
    EXPECT_EQ(calls.back(), "dismiss");
    // One open and two dismissals: Continue adds a dismissal without trying the link again.
    EXPECT_EQ(calls.size(), 3u);
}

TEST(FullDiskAccessOnboarding, WithoutALinkOnlyContinueShowsAndNoKeyEndsTheSheet) {
    int dismissals = 0;
    FullDiskAccessOnboardingView sheet([&] { ++dismissals; }, std::nullopt);
    EXPECT_EQ(ShellTestAccess::openSettingsButton(sheet), nullptr);
    // Counts the buttons in the sheet itself, so a settings button that was created but not handed
    // out would be found too.
    const QList<QPushButton*> buttons = sheet.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->text(), "Continue Without Full Disk Access");
    EXPECT_GE(sheet.minimumWidth(), 500);

    expectOnlyItsButtonsEndIt(sheet);
    // The check above ended by closing the sheet, so it is opened again for the keyboard.
    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // In a dialog an auto-default button becomes the default when it gets the focus, and Return
    // then clicks it. Focusing the only button first is thus the case most likely to set it off.
    buttons[0]->setFocus();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(dismissals, 0) << "neither button has a keyboard shortcut";
    EXPECT_TRUE(sheet.isVisible());
    buttons[0]->click();
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(sheet.isVisible()) << "closing is the host's, in its dismiss action";
}

TEST(FullDiskAccessOnboarding, TheExplanationShowsInaccessibleSpaceInBoldWithoutAsterisks) {
    FullDiskAccessOnboardingView sheet([] {}, std::nullopt);
    auto* label = sheet.findChild<QLabel*>("explanation");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->textFormat(), Qt::MarkdownText);
    // Reads the label's text as Markdown, as the label does, so the checks see the words and
    // weights a user sees and not the markup.
    QTextDocument shown;
    shown.setMarkdown(label->text());
    EXPECT_FALSE(shown.toPlainText().contains('*'));
    bool bold = false;
    // A fragment is a run of text in one format. The phrase matches a whole fragment only when its
    // format differs from the words around it, so both the match and the weight are needed.
    for (QTextBlock block = shown.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text() == "Inaccessible Space")
                bold = it.fragment().charFormat().fontWeight() >= QFont::Bold;
    EXPECT_TRUE(bold);
}

TEST(MoveToApplications, TheExplanationFollowsTheLocation) {
    // These three locations share one opening sentence; only the disk image and the translocated
    // copy get their own.
    for (InstallLocation location :
         {InstallLocation::applications, InstallLocation::other, InstallLocation::developmentBuild})
        EXPECT_TRUE(MoveToApplicationsView::explanation(location).startsWith("Quorvane works best"));
    EXPECT_TRUE(MoveToApplicationsView::explanation(InstallLocation::diskImage)
                    .startsWith("Quorvane is running from the disk image you downloaded."));
    EXPECT_TRUE(MoveToApplicationsView::explanation(InstallLocation::translocated)
                    .startsWith("macOS is running Quorvane from a temporary read-only copy"));

    // Ties the sheet to the function tested above: the label must carry the text for the location
    // the sheet was given.
    MoveToApplicationsView sheet(InstallLocation::translocated, [] {});
    auto* title = sheet.findChild<QLabel*>("sheetTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "Move Quorvane to your\nApplications folder");
    EXPECT_EQ(sheet.findChild<QLabel*>("explanation")->text(),
              MoveToApplicationsView::explanation(InstallLocation::translocated));
}

TEST(MoveToApplications, ReturnQuitsContinueLeavesClosingToTheHostAndEscapeDoesNothing) {
    int continued = 0;
    int quits = 0;
    MoveToApplicationsView sheet(InstallLocation::diskImage, [&] { ++continued; });
    // Replaces the real quit action, so that Return can be tested without ending the test program.
    ShellTestAccess::setQuit(sheet, [&] { ++quits; });
    expectOnlyItsButtonsEndIt(sheet);
    EXPECT_EQ(continued + quits, 0);

    sheet.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Puts the focus on the other button on purpose: if Continue were auto-default it would take
    // over Return, and continued would rise instead of quits.
    ShellTestAccess::continueButton(sheet)->setFocus();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(quits, 1) << "Return is the default button's, wherever the focus is";
    EXPECT_EQ(continued, 0);
    ShellTestAccess::continueButton(sheet)->click();
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(ShellTestAccess::quitButton(sheet)->isDefault());
}

// One row of the table below. The name becomes part of the test's name, so it must be unique and
// consist of letters, digits and underscores.
struct LocationCase {
    const char* name;
    // The rows pass the path of the program itself here: the .app bundle on macOS, the executable
    // on Linux.
    const char* programFolder;
    const char* homePath;
    InstallLocation expected;
};

class InstallLocationTest : public ::testing::TestWithParam<LocationCase> {};

// Where a path meets more than one rule the order counts. A path with AppTranslocation under
// /Applications is translocated, and one with DerivedData under /Volumes is a development build,
// not a disk image.
TEST_P(InstallLocationTest, TheFirstMatchingRuleDecides) {
    const LocationCase& c = GetParam();
    EXPECT_EQ(detectInstallLocation(c.programFolder, c.homePath), c.expected);
}

using L = InstallLocation;

// The near misses set the limits of the rules. Case matters, so /applications gives other. Only
// the given user's own Applications folder counts, so /Users/v gives other for /Users/u. The home
// path is taken without a trailing slash: with /Users/u/ even /Users/u/Applications gives other.
// Whatever lies under /Volumes counts as a disk image unless an earlier rule takes it, external
// drives included.
INSTANTIATE_TEST_SUITE_P(
    Cases, InstallLocationTest,
    ::testing::Values(
        LocationCase{"SystemApplications", "/Applications/Quorvane.app", "/Users/u", L::applications},
        LocationCase{"ApplicationsSubfolder", "/Applications/Tools/Quorvane.app", "/Users/u",
                     L::applications},
        LocationCase{"HomeApplications", "/Users/u/Applications/Quorvane.app", "/Users/u", L::applications},
        LocationCase{"AnotherUsersApplications", "/Users/v/Applications/Quorvane.app", "/Users/u", L::other},
        LocationCase{"DiskImage", "/Volumes/Quorvane/Quorvane.app", "/Users/u", L::diskImage},
        LocationCase{"ExternalDrive", "/Volumes/Backup/Apps/Quorvane.app", "/Users/u", L::diskImage},
        LocationCase{"Translocated", "/private/var/folders/x/AppTranslocation/ABC/d/Quorvane.app", "/Users/u",
                     L::translocated},
        LocationCase{"TranslocatedWinsOverApplications", "/Applications/AppTranslocation/Quorvane.app",
                     "/Users/u", L::translocated},
        LocationCase{"DevelopmentBuildUnderVolumes", "/Volumes/Dev/DerivedData/Build/Quorvane.app",
                     "/Users/u", L::developmentBuild},
        LocationCase{"Downloads", "/Users/u/Downloads/Quorvane.app", "/Users/u", L::other},
        LocationCase{"LowerCaseApplications", "/applications/Quorvane.app", "/Users/u", L::other},
        LocationCase{"HomeWithTrailingSlash", "/Users/u/Applications/Quorvane.app", "/Users/u/", L::other},
        LocationCase{"LinuxExecutable", "/usr/bin/quorvane", "/home/u", L::other},
        LocationCase{"LinuxBuildFolder", "/home/u/src/quorvane/build/app/quorvane", "/home/u", L::other}),
    [](const ::testing::TestParamInfo<LocationCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace qv
