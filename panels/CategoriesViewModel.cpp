#include "panels/CategoriesViewModel.h"

#include "model/core/Paths.h"
#include "model/core/Saturating.h"
#include "model/core/TreeWalk.h"

#include <algorithm>
#include <array>
#include <memory>
#include <tuple>

namespace qv {

namespace {

const ExtensionMap<bool, 64>& packageExtensions() {
    static const ExtensionMap<bool, 64> set = [] {
        ExtensionMap<bool, 64> built;
        for (std::string_view extension :
             {"app",           "appex",        "framework", "photoslibrary", "musiclibrary", "tvlibrary",
              "imovielibrary", "fcpbundle",    "logicx",    "band",          "xcodeproj",    "xcworkspace",
              "playground",    "sparsebundle", "prefpane",  "saver",         "kext",         "qlgenerator",
              "mdimporter",    "bundle",       "pkg",       "mpkg"})
            built.insert(extension, true);
        return built;
    }();
    return set;
}

// One category's running figures. The top files are raw pointers while the walk runs (the
// tree is alive and unchanged for its whole length) and become references at the end; the
// smallest kept one is tracked so that most files cost one comparison. The places stay in
// the order the files were met, so the final stable sort puts equal sizes in that order.
struct Accumulator {
    int64_t allocatedSize = 0;
    int64_t fileCount = 0;
    std::array<FileNode*, CategoriesViewModel::kTopFileCount> top{};
    size_t topCount = 0;
    size_t smallest = 0;      // index of the last met of the smallest kept files
    int64_t smallestSize = 0; // its size, once all places are taken

    void count(FileNode& node) {
        const int64_t size = node.allocatedSize();
        allocatedSize = satAdd(allocatedSize, size);
        ++fileCount;
        if (topCount < top.size()) {
            top[topCount++] = &node;
            if (topCount == top.size())
                findSmallest();
            return;
        }
        if (smallestSize < size) {
            std::move(top.begin() + smallest + 1, top.begin() + topCount, top.begin() + smallest);
            top[topCount - 1] = &node;
            findSmallest();
        }
    }

    // Of equal sizes the one met last ranks lowest, so it is the one to give up its place.
    void findSmallest() {
        smallest = 0;
        for (size_t i = 1; i < topCount; ++i)
            if (top[i]->allocatedSize() <= top[smallest]->allocatedSize())
                smallest = i;
        smallestSize = top[smallest]->allocatedSize();
    }
};

using Accumulators = std::array<Accumulator, kAllFileCategories.size()>;

// Packages are counted whole and not entered; every other folder is entered. False when
// `keepGoing` stopped the walk.
template <class KeepGoing> bool collect(const FileNode& root, Accumulators& into, KeepGoing&& keepGoing) {
    const auto& packages = packageExtensions();
    return walkDepthFirstWhile(
        root,
        [&](FileNode& node) {
            const ExtensionKey extension(pathExtension(node.name()));
            if (node.isDirectory() && !packages.find(extension))
                return true;
            into[size_t(categoryForExtension(extension))].count(node);
            return false;
        },
        keepGoing);
}

// The categories' summaries from their figures, largest first, and their total.
std::pair<std::vector<CategoriesViewModel::Summary>, int64_t> summarize(Accumulators& accumulators) {
    using Summary = CategoriesViewModel::Summary;
    int64_t total = 0;
    for (const Accumulator& a : accumulators)
        total = satAdd(total, a.allocatedSize);
    std::vector<Summary> summaries;
    for (FileCategory category : kAllFileCategories) {
        Accumulator& a = accumulators[size_t(category)];
        if (a.fileCount == 0)
            continue;
        Summary summary;
        summary.category = category;
        summary.totalBytes = a.allocatedSize;
        summary.fileCount = a.fileCount;
        std::stable_sort(a.top.begin(), a.top.begin() + a.topCount,
                         [](FileNode* x, FileNode* y) { return x->allocatedSize() > y->allocatedSize(); });
        summary.topFiles.reserve(a.topCount);
        for (size_t i = 0; i < a.topCount; ++i)
            summary.topFiles.emplace_back(a.top[i]);
        // A negative size (a damaged file system) must not give a share outside [0, 1].
        if (total > 0)
            summary.fraction = std::clamp(double(a.allocatedSize) / double(total), 0.0, 1.0);
        summaries.push_back(std::move(summary));
    }
    std::stable_sort(summaries.begin(), summaries.end(),
                     [](const Summary& x, const Summary& y) { return x.totalBytes > y.totalBytes; });
    return {std::move(summaries), total};
}

} // namespace

CategoriesViewModel::CategoriesViewModel(QObject* parent)
    : QObject(parent), refresh_([this] { Q_EMIT updatingChanged(); }) {}

CategoriesViewModel::~CategoriesViewModel() = default;

bool CategoriesViewModel::isPackageExtension(std::string_view extension) {
    return packageExtensions().find(ExtensionKey(extension)).has_value();
}

void CategoriesViewModel::refresh(const FileNodePtr& root) {
    if (!root) {
        refresh_.stop();
        publish({}, 0);
        return;
    }
    struct State {
        Accumulators accumulators;
        std::vector<Summary> summaries;
        int64_t total = 0;
    };
    auto state = std::make_shared<State>();
    PanelRefresh::Steps steps;
    steps.walk = [root, state](BackgroundTreeWalk::Control& control) {
        state->accumulators = {};
        if (!collect(*root, state->accumulators, [&] { return control.keepGoing(); }))
            return false;
        // While the tree cannot change: the top files become references.
        std::tie(state->summaries, state->total) = summarize(state->accumulators);
        return true;
    };
    steps.publish = [this, state] { publish(std::move(state->summaries), state->total); };
    steps.clear = [this] { publish({}, 0); };
    refresh_.start(root, std::move(steps));
}

void CategoriesViewModel::publish(std::vector<Summary> summaries, int64_t total) {
    if (totalBytes_ != total) {
        totalBytes_ = total;
        Q_EMIT totalBytesChanged();
    }
    summaries_ = std::move(summaries);
    Q_EMIT summariesChanged();
}

} // namespace qv
