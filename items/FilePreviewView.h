#pragma once

#include "items/PreviewLoader.h"
#include "model/core/FileNode.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <stop_token>

class QLabel;
class QPlainTextEdit;
class QStackedLayout;

namespace qv {

class ClampedTextLabel;
class ScaledImageView;

// The live preview of one node: its picture scaled to fit, the start of its text, or its
// large icon with its kind and size. The file is read off the GUI thread, on the previews'
// own two threads (never Qt's global pool, which the program waits for when it ends, so a
// file on a hung mount would hold up quitting). A newer node stops the load of the one
// before at its next read, and a result that arrives after the node changed is dropped.
class FilePreviewView : public QWidget {
    Q_OBJECT

public:
    explicit FilePreviewView(QWidget* parent = nullptr);
    ~FilePreviewView() override;

    // Runs a preview load on the previews' own threads.
    static void runOnPreviewThreads(std::function<void()> job);

    // None shows nothing. The same node again keeps what is shown.
    void setNode(const FileNodePtr& node);
    const FileNodePtr& node() const { return node_; }

    PreviewContent::Kind shownKind() const { return shownKind_; }

private:
    friend class FilePreviewInspector;
    using Loader = std::function<PreviewContent(const std::string& path, std::stop_token stop)>;
    // Runs `job` somewhere off the GUI thread.
    using Executor = std::function<void(std::function<void()> job)>;

    void showPlaceholder();
    void show(PreviewContent content);

    FileNodePtr node_;
    // Stops the load that is under way for node_.
    std::stop_source loadStop_;
    PreviewContent::Kind shownKind_ = PreviewContent::Kind::none;
    Loader loader_;
    Executor executor_;
    QStackedLayout* pages_;
    QWidget* placeholder_;
    QLabel* placeholderIcon_;
    ClampedTextLabel* placeholderName_;
    QLabel* placeholderFacts_;
    ScaledImageView* image_;
    QPlainTextEdit* text_;
};

} // namespace qv
