#pragma once

#include <QWidget>

#include <optional>

class QStackedWidget;

namespace qv {

class BiggestFilesView;
class CategoriesView;
class ContentViewModel;
class FileListView;
class QuickLookPreviewPane;
class SystemJunkView;

// The row under the map: the active panel (folder list, Biggest Files, Categories or System
// Junk), a handle to drag, and the preview of the selected item at the width the user
// chose, kept under "previewPaneWidth". Each panel is made once and kept; the pane shows
// the active one and keeps the views' inputs current.
class LowerPane : public QWidget {
    Q_OBJECT

public:
    explicit LowerPane(ContentViewModel* model, QWidget* parent = nullptr);
    ~LowerPane() override;

    FileListView* fileListView() const { return fileList_; }
    BiggestFilesView* biggestFilesView() const { return biggestFiles_; }
    CategoriesView* categoriesView() const { return categories_; }
    SystemJunkView* systemJunkView() const { return systemJunk_; }
    QuickLookPreviewPane* previewPane() const { return preview_; }
    QWidget* activePanelView() const;
    double previewWidth() const { return previewWidth_; }

    // The handle's drag, in points to the right since it started.
    void previewDragChanged(double translation);
    void previewDragEnded();

private:
    void setPreviewWidth(double width, bool store);
    void followHomeSource();

    ContentViewModel* model_;
    QStackedWidget* panels_;
    FileListView* fileList_;
    BiggestFilesView* biggestFiles_;
    CategoriesView* categories_;
    SystemJunkView* systemJunk_;
    QuickLookPreviewPane* preview_;
    double previewWidth_ = 0;
    std::optional<double> dragBase_;
};

} // namespace qv
