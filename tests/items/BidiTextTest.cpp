// Names with directional controls or right-to-left letters, drawn among other text and shown
// where the user decides what happens to an item.

#include "ItemFixtures.h"

#include "items/ItemInfoView.h"
#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"

#include <QApplication>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

struct AwkwardName {
    const char* what;
    QString name;
    // Whether it holds a directional control, and so must show marks in the sheets.
    bool hasControls;
    // Whether it needs an isolate when drawn among other text.
    bool needsIsolate;
};

const std::vector<AwkwardName>& awkwardNames() {
    static const std::vector<AwkwardName> names = {
        {"right-to-left override", QStringLiteral("report\u202Etxt.exe"), true, true},
        {"left-to-right override", QStringLiteral("\u202Dabc"), true, true},
        {"embedding closed by a pop", QStringLiteral("\u202Bembedded\u202C.txt"), true, true},
        {"left-to-right embedding", QStringLiteral("\u202Aleft"), true, true},
        {"an isolate of its own", QStringLiteral("\u2067isolated\u2069 name"), true, true},
        {"an isolate left open", QStringLiteral("open \u2066isolate"), true, true},
        {"right-to-left mark", QStringLiteral("mark\u200F"), true, true},
        {"left-to-right mark", QStringLiteral("\u200Emark"), true, true},
        {"Arabic letter mark", QStringLiteral("\u061Cletter"), true, true},
        {"Hebrew", QStringLiteral("\u05E9\u05DC\u05D5\u05DD.txt"), false, true},
        {"Arabic", QStringLiteral("\u0645\u0644\u0641 1.pdf"), false, true},
        {"plain", QStringLiteral("plain name.txt"), false, false},
        {"emoji and combining marks", QStringLiteral("\U0001F4C1 cafe\u0301"), false, false},
        {"replacement characters", QStringLiteral("caf\uFFFD"), false, false},
    };
    return names;
}

// Whether the text from `tailStart` on ("(12 kB)") is laid out left to right, as it is
// written, after the name.
bool tailReadsLeftToRight(const QString& text, int tailStart) {
    QTextLayout layout(text, QApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    const int open = int(text.indexOf(u'(', tailStart));
    const int close = int(text.indexOf(u')', tailStart));
    return line.cursorToX(open) < line.cursorToX(open + 1) &&
           line.cursorToX(open + 1) < line.cursorToX(close);
}

TEST(BidiText, ControlsBecomeVisibleMarksAndNothingElseChanges) {
    for (const AwkwardName& n : awkwardNames()) {
        const QString shown = withVisibleBidiControls(n.name);
        bool anyControl = false;
        for (const QChar c : shown)
            anyControl = anyControl || isBidiControl(c);
        EXPECT_FALSE(anyControl) << n.what;
        EXPECT_EQ(shown != n.name, n.hasControls) << n.what;
    }
    EXPECT_EQ(withVisibleBidiControls(QStringLiteral("report\u202Etxt.exe")),
              QStringLiteral("report\u27E8U+202E\u27E9txt.exe"));
    EXPECT_EQ(withVisibleBidiControls(QStringLiteral("\u061Cx\u2069")),
              QStringLiteral("\u27E8U+061C\u27E9x\u27E8U+2069\u27E9"));
}

// Drawn with other text after it, a name in its own isolate leaves that text as it is
// written; without the isolate an override turns the size after the name around.
TEST(BidiText, AnIsolatedNameLeavesTheTextAfterItAlone) {
    EXPECT_FALSE(tailReadsLeftToRight(QStringLiteral("report\u202Etxt.exe (12 kB)"), 15))
        << "the fault the isolate mends";
    for (const AwkwardName& n : awkwardNames()) {
        const QString isolated = isolatedText(n.name);
        EXPECT_EQ(isolated != n.name, n.needsIsolate) << n.what;
        const QString line = isolated + QStringLiteral(" (12 kB)");
        EXPECT_TRUE(tailReadsLeftToRight(line, int(isolated.size()))) << n.what;
    }
    const QString path = isolatedPath(QStringLiteral("/home/u/report\u202Etxt.exe/inner (copy)"));
    EXPECT_TRUE(tailReadsLeftToRight(path, int(path.indexOf(QStringLiteral("inner")))));
    EXPECT_EQ(isolatedPath(QStringLiteral("/home/u/plain")), QStringLiteral("/home/u/plain"));
}

// The item's properties show the controls as marks, in the title, the name and the path.
TEST(BidiText, ThePropertiesSheetShowsTheControlsAsMarks) {
    for (const AwkwardName& n : awkwardNames()) {
        const FileNodePtr folder = test::makeFolder({{.name = n.name.toStdString(), .allocatedSize = 10}});
        const FileNodePtr node = test::childrenOf(folder)[0];
        const std::vector<ItemInfoRow> rows = itemInfoRows(*node);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(rows[0].value, withVisibleBidiControls(n.name)) << n.what;
        EXPECT_TRUE(rows[1].value.endsWith(withVisibleBidiControls(n.name))) << n.what;
        ItemInfoView sheet(node, [] {});
        EXPECT_TRUE(sheet.windowTitle().startsWith(withVisibleBidiControls(n.name))) << n.what;
    }
}

} // namespace
} // namespace qv
