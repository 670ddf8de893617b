// Shows the folder list beside the storage map and the preview pane, as the main window
// will, over a small in-memory folder with awkward names, a hidden-items row and a folder
// the scan could not read; writes a light and a dark screenshot.
//   filelist_screens OUTPUT_DIR

#include "filelist/FileListView.h"
#include "filelist/FileListViewModel.h"
#include "items/FilePreviewView.h"
#include "items/ItemInfoView.h"
#include "items/QuickLookPreviewPane.h"
#include "map/QuorvaView.h"
#include "map/QuorvaViewModel.h"
#include "model/CleanupListStore.h"
#include "model/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QSplitter>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace qv;

namespace {

// One row of the fixture table. makeTree fills it by position, so the order of the fields is part
// of the table's format; the defaults let an ordinary visible file give just a name and a size.
struct Shot {
    std::string name;
    // Becomes the node's allocated size, and its logical size too unless shares is set.
    int64_t size;
    bool isDirectory = false;
    bool isHidden = false;
    bool isRestricted = false;
    CloudStatus cloud = CloudStatus::notApplicable;
    bool shares = false;
};

// main picks children by index (1, 3, 6 and 9), so adding, removing or reordering rows changes
// what the screenshots select, hover and describe. In table order, 9 is the clone whose
// information sheet is shown.
FileNodePtr makeTree() {
    // The flags after the size are directory, hidden, restricted, so {"Private", 0, true, false,
    // true} is a visible folder that could not be read. One name holds bytes that are not valid
    // UTF-8.
    const std::vector<Shot> shots = {
        {"Library", 41'000'000'000, true},
        {"Movies", 23'500'000'000, true},
        {"A folder with a very long name that goes on and on, far past the width of the name column "
         "\xF0\x9F\x93\x81",
         9'800'000'000, true},
        {"Photos \xF0\x9F\x93\xB8 2024", 6'400'000'000, true},
        {"\xD7\xA4\xD7\xA8\xD7\x95\xD7\x99\xD7\xA7\xD7\x98 \xD7\x97\xD7\x93\xD7\xA9.zip", 3'100'000'000},
        {"Private", 0, true, false, true},
        {"Cafe\xCC\x81 menu.pdf", 1'250'000'000},
        {"<b>not bold</b>.txt", 880'000'000},
        {"Backup.dmg", 740'000'000, false, false, false, CloudStatus::cloudDownloaded},
        {"clone of Backup.dmg", 0, false, false, false, CloudStatus::notApplicable, true},
        {"Notes.md", 420'000'000, false, false, false, CloudStatus::cloudPlaceholder},
        {".local", 2'600'000'000, true, true},
        {".Trash", 210'000'000, true, true},
        {".cache", 95'000'000, true, true},
        {".zsh_history", 1'200'000, false, true},
        {"bad\xFF\xFEname.bin", 60'000'000},
    };
    std::vector<FileNodePtr> children;
    // Sums allocated sizes, so the clone adds 0 and the storage it shares with Backup.dmg is
    // counted once.
    int64_t total = 0;
    for (const Shot& s : shots) {
        // The clone gets a logical size of 740,000,000 with nothing allocated, matching the file
        // it shares with. A restricted folder has no modification date; the rest get one fixed
        // date, which does not vary from run to run.
        FileNodePtr node = FileNode::create(
            {.name = s.name,
             .isDirectory = s.isDirectory,
             .logicalSize = s.shares ? 740'000'000 : s.size,
             .allocatedSize = s.size,
             .cloudStatus = s.cloud,
             .isHidden = s.isHidden,
             .isRestricted = s.isRestricted,
             .modificationDate = s.isRestricted ? std::nullopt : std::optional<Timestamp>(1.7e9)});
        // Both sides of the shared pair are marked. The original is found by its name, so renaming
        // that row in the table would drop its mark.
        node->setSharesStorage(s.shares || s.name == "Backup.dmg");
        if (s.isDirectory && !s.isRestricted && s.size > 1'000'000'000) {
            // A few children so the map shows a second ring.
            std::vector<FileNodePtr> inner;
            // Each part is half the one before, starting at half the folder: Library's 41 GB gives
            // 20.5, 10.25, 5.125 and 2.5625 GB. Together they reach 15/16 of the folder, so the
            // parts never exceed it.
            for (int i = 0; i < 4; ++i)
                inner.push_back(FileNode::create({.name = "part " + std::to_string(i),
                                                  .logicalSize = s.size / (2 << i),
                                                  .allocatedSize = s.size / (2 << i)}));
            node->adoptChildren(std::move(inner));
        }
        total += s.size;
        children.push_back(std::move(node));
    }
    FileNodePtr root = FileNode::create({.name = "alex",
                                         .isDirectory = true,
                                         .logicalSize = total,
                                         .allocatedSize = total,
                                         .cachedUrl = "/home/alex"});
    root->adoptChildren(std::move(children));
    return root;
}

// Each colour is set without a colour group, so it applies to the active, inactive and disabled
// states alike.
QPalette darkPalette() {
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x26, 0x26, 0x28));
    p.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    p.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2d));
    p.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::Button, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x55));
    p.setColor(QPalette::ToolTipBase, QColor(0x33, 0x33, 0x36));
    p.setColor(QPalette::ToolTipText, QColor(0xe8, 0xe8, 0xea));
    return p;
}

} // namespace

int main(int argc, char** argv) {
    // Qt reads this variable while QApplication is being constructed, so it has to be set first. A
    // platform the user chose is kept; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Built before the argument check because it removes Qt's own options from argc and argv,
    // leaving just the program's arguments to count.
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const QString outputDir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(outputDir);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Keeps the run away from the user's own settings. Declared before the store, so the directory
    // is deleted after the store is gone.
    QTemporaryDir settingsDir;
    SettingsStore settings(settingsDir.filePath(QStringLiteral("settings.ini")));
    CleanupListStore cleanup;
    // The models outlive both passes of the loop below, while the widgets are rebuilt in each, so
    // state left in a model carries over from the light pass to the dark one.
    QuorvaViewModel mapModel;
    FileListViewModel listModel;
    FileNodePtr root = makeTree();
    mapModel.setRoot(root, std::nullopt, false);

    for (const bool dark : {false, true}) {
        // Set before any widget of this pass exists, so they are all built under the right
        // palette.
        QApplication::setPalette(dark ? darkPalette() : QStyleFactory::create("Fusion")->standardPalette());
        QWidget window;
        window.resize(1100, 720);
        auto* outer = new QSplitter(Qt::Horizontal, &window);
        auto* left = new QSplitter(Qt::Vertical, outer);
        auto* map = new QuorvaView(&mapModel, &cleanup, &settings, {}, left);
        auto* list = new FileListView(&listModel, &cleanup, &settings,
                                      {.onDrillInto = [&](const FileNodePtr& n) { mapModel.focus(n); },
                                       .onGoBack = [&] { mapModel.goBack(); }},
                                      left);
        auto* preview = new QuickLookPreviewPane({}, outer);
        // The order of these calls puts the map above the list, and the preview to the right of
        // both.
        left->addWidget(map);
        left->addWidget(list);
        outer->addWidget(left);
        outer->addWidget(preview);
        // The sizes add up to the window's 1100 x 720: 880 + 220 across and 330 + 390 down.
        outer->setSizes({880, 220});
        left->setSizes({330, 390});
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(outer);

        // Wired as the main window wires them: selection and hover go both ways.
        QObject::connect(list, &FileListView::highlightedNodeIDEdited, &mapModel,
                         &QuorvaViewModel::setHighlightedNodeID);
        // Brings a highlight set on the model, whether by the map or by code, back to the list.
        QObject::connect(&mapModel, &QuorvaViewModel::highlightedNodeIDChanged, list,
                         [&] { list->setHighlightedNodeID(mapModel.highlightedNodeID()); });
        // Looks among the root's direct children only. With no id, or an id from deeper down,
        // shown stays null and the pane is given no node.
        QObject::connect(list, &FileListView::selectedNodeIDEdited, preview,
                         [&, list](std::optional<int64_t> id) {
                             FileNodePtr shown;
                             for (const FileNodePtr& child : root->children())
                                 if (id && child->id() == *id)
                                     shown = child;
                             preview->setSelectedNode(shown);
                             list->setSelectedNodeID(id);
                         });
        list->setFocusedNode(mapModel.focusedNode());

        // Something on the list, a row selected and one hovered.
        cleanup.removeAll();
        // The store is shared by both passes; emptying it first makes each start with just these
        // two entries.
        cleanup.add(root->children()[1]);
        cleanup.add(root->children()[6]);
        window.show();
        list->setSelectedNodeID(root->children()[6]->id());
        // Set directly, so the pane does not depend on the list reporting the selection made in
        // code.
        preview->setSelectedNode(root->children()[6]);
        mapModel.setHighlightedNodeID(root->children()[3]->id());
        // There is no app.exec() here, so pending layout, paint and queued events run only when
        // pumped by hand.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString file =
            outputDir + (dark ? QStringLiteral("/filelist-dark.png") : QStringLiteral("/filelist-light.png"));
        window.grab().save(file);
        std::printf("wrote %s\n", qPrintable(file));

        // The information sheet of the shared copy, whose facts include every optional row but one.
        ItemInfoView sheet(
            root->children()[9], [] {}, &window);
        // A child added to a window already on screen stays hidden until shown. The sheet is
        // declared after its parent window, so it is destroyed first and the window never tries to
        // delete an object on the stack.
        sheet.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        const QString sheetFile =
            outputDir + (dark ? QStringLiteral("/iteminfo-dark.png") : QStringLiteral("/iteminfo-light.png"));
        sheet.grab().save(sheetFile);
        std::printf("wrote %s\n", qPrintable(sheetFile));
    }
    // The pane over real files: a picture and a text.
    QTemporaryDir files;
    QImage picture(640, 400, QImage::Format_RGB32);
    picture.fill(QColor(0x3f, 0x8f, 0xd0));
    {
        // The inner block ends the painter before the image is saved. The circle spans x 300 to
        // 540 and overlaps the rectangle, which ends at x 380.
        QPainter painter(&picture);
        painter.fillRect(QRect(80, 60, 300, 220), QColor(0xf0, 0xb0, 0x30));
        painter.setBrush(QColor(0xe0, 0x50, 0x60));
        painter.drawEllipse(QPoint(420, 240), 120, 120);
    }
    picture.save(files.filePath(QStringLiteral("shapes.png")));
    QFile text(files.filePath(QStringLiteral("notes.txt")));
    if (text.open(QIODevice::WriteOnly))
        text.write("Quarterly notes\n\n- <b>tags</b> stay plain text\n- caf\xC3\xA9, "
                   "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D\n");
    // Flushes the text to disk before a pane reads it.
    text.close();
    const std::string location = files.path().toStdString();
    std::vector<FileNodePtr> real;
    for (const char* name : {"shapes.png", "notes.txt"})
        real.push_back(FileNode::create(
            {.name = name, .logicalSize = 4096, .allocatedSize = 4096, .modificationDate = 1.7e9}));
    // The folder's path is the temporary directory, and the child names match the files written
    // there.
    FileNodePtr folder = FileNode::create({.name = "files", .isDirectory = true, .cachedUrl = location});
    // Adopts a copy of the vector, because the loop below still needs the nodes in real.
    folder->adoptChildren(std::vector<FileNodePtr>(real));
    // The last pass above left the dark palette in place.
    QApplication::setPalette(QStyleFactory::create(QStringLiteral("Fusion"))->standardPalette());
    for (size_t i = 0; i < real.size(); ++i) {
        // A new pane for each file starts with nothing shown, which is what the wait below relies
        // on.
        QuickLookPreviewPane pane;
        pane.resize(260, 560);
        pane.show();
        pane.setSelectedNode(real[i]);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        auto* preview = pane.findChild<FilePreviewView*>();
        // Pumps events in slices of up to 20 ms until some content appears or five seconds pass;
        // after a timeout the pane is captured as it stands. The preview child must already exist,
        // since it is used without a null check.
        while (preview->shownKind() == PreviewContent::Kind::none &&
               std::chrono::steady_clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The index follows the order of real: preview-0.png is the picture and preview-1.png the
        // text.
        const QString file = outputDir + QStringLiteral("/preview-%1.png").arg(i);
        pane.grab().save(file);
        std::printf("wrote %s\n", qPrintable(file));
    }
    return 0;
}
