/*
 * Reaches the private members of the preview view and the preview pane, so that tests can swap how
 * a load is done and where it runs, and read back what the widgets show. Both inspectors keep only
 * a reference, so the object inspected must outlive them. A replaced loader or executor is stored
 * in the view and outlasts the inspector; set both before selecting the node whose load they
 * should handle.
 */
#pragma once

// Test access to the preview's private parts: its loader and executor, and the pane's
// widgets.

#include "items/FilePreviewView.h"
#include "items/PlainTextLabels.h"
#include "items/QuickLookPreviewPane.h"

#include <QLabel>
#include <QStackedLayout>
#include <QToolButton>

#include <functional>
#include <vector>

namespace qv {

class FilePreviewInspector {
public:
    explicit FilePreviewInspector(FilePreviewView& view) : view_(view) {}
    void setLoader(std::function<PreviewContent(const std::string&)> loader) {
        // The token is dropped here, so a loader set this way cannot notice a request to stop.
        view_.loader_ = [loader = std::move(loader)](const std::string& path, std::stop_token) {
            return loader(path);
        };
    }
    void setStoppableLoader(std::function<PreviewContent(const std::string&, std::stop_token)> loader) {
        view_.loader_ = std::move(loader);
    }
    // The default: the previews' own threads.
    void usePreviewThreads() { view_.executor_ = &FilePreviewView::runOnPreviewThreads; }
    // Jobs are queued here instead of running on a worker; the test runs them.
    void queueJobs(std::vector<std::function<void()>>& queue) {
        // The queue is held by reference, so it must outlive the view's last load.
        view_.executor_ = [&queue](std::function<void()> job) { queue.push_back(std::move(job)); };
    }
    QWidget* currentPage() const { return view_.pages_->currentWidget(); }
    QWidget* textPage() const { return reinterpret_cast<QWidget*>(view_.text_); }
    QString placeholderFacts() const { return view_.placeholderFacts_->text(); }

private:
    FilePreviewView& view_;
};

class QuickLookPreviewPaneInspector {
public:
    explicit QuickLookPreviewPaneInspector(QuickLookPreviewPane& pane) : pane_(pane) {}
    bool showsEmptyState() const { return pane_.pages_->currentWidget() == pane_.emptyState_; }
    QString kind() const { return pane_.kind_->text(); }
    QString size() const { return pane_.size_->text(); }
    QString modified() const { return pane_.modified_->text(); }
    // Asks whether the note itself is hidden, since isVisible would be false in a pane that was
    // never shown.
    bool showsSharedNote() const { return !pane_.sharedNote_->isHidden(); }
    // The values of the facts, top to bottom.
    std::vector<QWidget*> factValues() const {
        return {pane_.kind_, pane_.size_, pane_.modified_, pane_.path_};
    }
    std::vector<QToolButton*> buttons() const {
        std::vector<QToolButton*> all{pane_.revealButton_, pane_.quickLookButton_};
        // Without this button the list has two entries, so index 2 is valid only in a pane that
        // has it.
        if (pane_.infoButton_)
            all.push_back(pane_.infoButton_);
        return all;
    }
    QWidget* previewWindow() const { return pane_.previewWindow_; }
    FilePreviewView* windowPreview() const { return pane_.windowPreview_; }
    FilePreviewView* preview() const { return pane_.preview_; }

private:
    QuickLookPreviewPane& pane_;
};

} // namespace qv
