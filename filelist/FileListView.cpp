#include "filelist/FileListView.h"

#include <QLabel>
#include <QVBoxLayout>

namespace qv {

FileListView::FileListView(FileListViewModel* viewModel, CleanupListStore* cleanupListStore,
                           SettingsStore* settingsStore, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), cleanupListStore_(cleanupListStore),
      settingsStore_(settingsStore), callbacks_(std::move(callbacks)), label_(new QLabel(this)) {
    label_->setAlignment(Qt::AlignCenter);
    label_->setTextFormat(Qt::PlainText);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
}

FileListView::~FileListView() = default;

void FileListView::setFocusedNode(const FileNodePtr& node) {
    label_->setText(
        node
            ? tr("Contents of %1").arg(QString::fromUtf8(node->name().data(), qsizetype(node->name().size())))
            : QString());
}

void FileListView::setSelectedNodeID(std::optional<int64_t> id) {
    selectedNodeID_ = id;
}

void FileListView::setHighlightedNodeID(std::optional<int64_t>) {}

} // namespace qv
