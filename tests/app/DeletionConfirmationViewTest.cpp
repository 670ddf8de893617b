// The confirmation sheet's list of items: its size column is measured on the rows in sight
// only, so a sheet of thousands opens at once, and still shows a wider label whole once it
// scrolls into sight.

#include "app/DeletionConfirmationView.h"

#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DeletionConfirmationView, TheSizeColumnMeasuresTheRowsInSightAndWidensForAWiderOneScrolledIn) {
    const QString wide = QStringLiteral("1,234,567,890,123 bytes");
    const QString narrow = QStringLiteral("4 KB");
    std::vector<FileNodePtr> items;
    for (int i = 0; i < 3000; ++i)
        items.push_back(
            FileNode::create({.name = "f" + std::to_string(i), .logicalSize = i == 2500 ? 1 : 0}));
    DeletionConfirmationView sheet(
        {.title = QStringLiteral("Move to Trash?"),
         .items = std::move(items),
         .sizeLabel = [&](const FileNode& node) { return node.logicalSize() == 1 ? wide : narrow; }},
        {}, {});
    sheet.show();
    QTreeView* list = sheet.itemList();
    const QFontMetrics metrics(list->font());
    ASSERT_TRUE(test::waitFor([&] { return list->columnWidth(1) >= metrics.horizontalAdvance(narrow); }));
    const int before = list->columnWidth(1);
    EXPECT_LT(before, metrics.horizontalAdvance(wide)) << "only the rows in sight are measured";

    list->scrollTo(list->model()->index(2500, 1));
    QCoreApplication::processEvents();
    EXPECT_GE(list->columnWidth(1), metrics.horizontalAdvance(wide)) << "the wide label shows whole";
}

} // namespace
} // namespace qv
