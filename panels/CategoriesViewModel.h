#pragma once

#include "model/FileNode.h"

#include <QObject>

#include <cstdint>
#include <vector>

namespace qv {

// The scanned tree's files by category. Stand-in until the panel is built: no summaries.
class CategoriesViewModel : public QObject {
    Q_OBJECT

public:
    struct Summary {
        int64_t totalBytes = 0;
        int64_t fileCount = 0;
        // At most 25, largest first.
        std::vector<FileNodePtr> topFiles;
    };

    explicit CategoriesViewModel(QObject* parent = nullptr);
    ~CategoriesViewModel() override;

    // Largest category first.
    const std::vector<Summary>& summaries() const { return summaries_; }
    int64_t totalBytes() const { return totalBytes_; }
    void refresh(const FileNodePtr& root);

Q_SIGNALS:
    void summariesChanged();
    void totalBytesChanged();

private:
    std::vector<Summary> summaries_;
    int64_t totalBytes_ = 0;
};

} // namespace qv
