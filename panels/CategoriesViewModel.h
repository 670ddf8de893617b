#pragma once

#include "model/core/FileNode.h"
#include "panels/FileCategory.h"
#include "panels/PanelRefresh.h"

#include <QObject>

#include <cstdint>
#include <string_view>
#include <vector>

namespace qv {

// How the allocated space of the scanned tree divides over the file categories, with each
// category's largest files. Package folders (application bundles, photo libraries, projects)
// count as single files and are not entered. GUI thread only; a large tree is walked on a
// worker (PanelRefresh), meanwhile the figures stay those of the last refresh of the same
// tree, or none.
class CategoriesViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr size_t kTopFileCount = 25;

    struct Summary {
        // The sum of the category's allocated sizes (saturating).
        int64_t totalBytes = 0;
        int64_t fileCount = 0;
        // At most 25, largest first; equal sizes in the order the walk met them.
        std::vector<FileNodePtr> topFiles;
        FileCategory category = FileCategory::other; // also the summary's id
        // The category's share of the total, within [0, 1]; 0 when the total is not positive.
        double fraction = 0;
    };

    explicit CategoriesViewModel(QObject* parent = nullptr);
    ~CategoriesViewModel() override;

    // Largest category first; categories of equal size in the categories' order. A category
    // without files has no summary.
    const std::vector<Summary>& summaries() const { return summaries_; }
    // The sum over all counted files and packages.
    int64_t totalBytes() const { return totalBytes_; }
    // Rebuilds both from `root`; none empties them. totalBytesChanged only when the total
    // changed, before summariesChanged, which is announced on every assignment: once when
    // the refresh is done here, or when the walk went to a worker, once its result is in
    // (and once before, when the figures of another tree make way). A later refresh drops an
    // earlier one still under way.
    void refresh(const FileNodePtr& root);
    // Whether a refresh is under way on a worker.
    bool isUpdating() const { return refresh_.isUpdating(); }
    // See PanelRefresh::setForegroundBudget().
    void setForegroundBudget(size_t nodes) { refresh_.setForegroundBudget(nodes); }

    // Whether a folder with this extension (as written) counts as one file.
    static bool isPackageExtension(std::string_view extension);

Q_SIGNALS:
    void summariesChanged();
    void totalBytesChanged();
    void updatingChanged();

private:
    void publish(std::vector<Summary> summaries, int64_t total);

    std::vector<Summary> summaries_;
    int64_t totalBytes_ = 0;
    PanelRefresh refresh_;
};

} // namespace qv
