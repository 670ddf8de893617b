#include "map/TreemapLayoutEngine.h"

#include "map/DisplayChild.h"
#include "model/core/Saturating.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace qv {

namespace {

struct Item {
    const FileNode* node = nullptr;
    int64_t size = 0;
    bool isGroupedSmallerObjects = false;
    bool isInaccessibleSpace = false;
    bool isFreeSpace = false;
    bool isHiddenAggregate = false;
    int topLevelIndex = 0;
    CloudStatus cloudStatus = CloudStatus::notApplicable;
    std::optional<int64_t> aggregateID;
    std::optional<int64_t> aggregateSize;
};

// What one level shows, in item order: the children first (largest first), then the
// summaries.
struct Items {
    std::vector<Item> items;
    size_t nodeItemCount = 0; // the children leading the items
    int hueCount = 1;
};

Item summaryItem(const FileNode& focused, int64_t size) {
    Item item;
    item.node = &focused;
    item.size = size;
    return item;
}

Item hiddenItem(const FileNode& focused, int64_t size) {
    Item item = summaryItem(focused, size);
    item.isHiddenAggregate = true;
    item.aggregateID = hiddenAggregateID(focused.id());
    item.aggregateSize = size;
    return item;
}

// The order in which `items` are placed: largest first, equal sizes in item order. The
// first `sortedCount` items (the children) are already in that order; the few summaries
// after them are merged in.
std::vector<size_t> placementOrder(const std::vector<Item>& items, size_t sortedCount) {
    std::vector<size_t> order(sortedCount);
    for (size_t k = 0; k < sortedCount; ++k)
        order[k] = k;
    for (size_t k = sortedCount; k < items.size(); ++k) {
        const int64_t size = items[k].size;
        const auto at =
            std::partition_point(order.begin(), order.end(), [&](size_t j) { return items[j].size >= size; });
        order.insert(at, k);
    }
    return order;
}

// Worst aspect ratio of a row with area sum s, smallest area m and largest area M laid
// along a side of length `side`.
double worstRatio(double s, double m, double M, double side) {
    const double side2 = side * side;
    return std::max(side2 * M / (s * s), (s * s) / (side2 * m));
}

class RowPlacer {
public:
    RowPlacer(std::span<const double> areas, std::vector<QRectF>& rects, double gap)
        : areas_(areas), rects_(rects), half_(gap / 2) {}

    // Places the row along the remaining rectangle's shorter side and returns what is
    // left. A side of zero or less holds nothing: the row stays unplaced (its entries
    // keep empty rectangles) rather than be divided by that side.
    QRectF place(std::span<const size_t> row, const QRectF& remaining) const {
        double s = 0;
        for (size_t i : row)
            s += areas_[i];
        const double x0 = remaining.x(), y0 = remaining.y(), w = remaining.width(), h = remaining.height();
        if (!(s > 0) || !(w > 0) || !(h > 0))
            return remaining;
        if (h > w) {
            const double r = s / w;
            double x = x0;
            for (size_t i : row) {
                const double width = areas_[i] / r;
                keep(i, QRectF(x + half_, y0 + half_, width - 2 * half_, r - 2 * half_));
                x += width;
            }
            return QRectF(x0, y0 + r, w, h - r);
        }
        const double r = s / h;
        double y = y0;
        for (size_t i : row) {
            const double height = areas_[i] / r;
            keep(i, QRectF(x0 + half_, y + half_, r - 2 * half_, height - 2 * half_));
            y += height;
        }
        return QRectF(x0 + r, y0, w - r, h);
    }

private:
    // Rectangles narrower than the gap would come out with a negative width or height
    // and be drawn into the gaps; they are left out.
    void keep(size_t i, const QRectF& r) const {
        if (r.width() > 0 && r.height() > 0 && std::isfinite(r.x()) && std::isfinite(r.y()) &&
            std::isfinite(r.width()) && std::isfinite(r.height()))
            rects_[i] = r;
    }

    std::span<const double> areas_;
    std::vector<QRectF>& rects_;
    double half_;
};

Item childItem(const SizedChild& child, int topLevelIndex) {
    Item item;
    item.node = child.node;
    item.size = child.size;
    item.topLevelIndex = topLevelIndex;
    item.cloudStatus = child.node->cloudStatus();
    return item;
}

// A volume root: every child with bytes, largest first, then the hidden items, the space
// the scan did not reach and, when shown, the free space. Entries of zero bytes or less
// would get no area and only disturb the rows, so they take no part; they come last in
// the size order.
Items collectVolumeItems(const FileNode& focused, const VolumeContext& context, const LayoutFocus& focus,
                         bool groupHidden) {
    VolumeEntries entries = collectVolumeEntries(focused, context, groupHidden);
    std::vector<SizedChild>& children = entries.children;
    while (!children.empty() && children.back().size <= 0)
        children.pop_back();
    Items built;
    std::vector<Item>& items = built.items;
    const std::vector<int> positions =
        focus.isRoot ? topLevelPositions(focus, nodesOf(children)) : std::vector<int>();
    for (size_t k = 0; k < children.size(); ++k)
        items.push_back(childItem(children[k], focus.isRoot ? positions[k] : focus.focusHueIndex));
    built.nodeItemCount = items.size();
    if (entries.hidden >= 1)
        items.push_back(hiddenItem(focused, entries.hidden));
    if (entries.inaccessible >= 1) {
        Item item = summaryItem(focused, entries.inaccessible);
        item.isInaccessibleSpace = true;
        items.push_back(item);
    }
    if (entries.freeSpace >= 1) {
        Item item = summaryItem(focused, entries.freeSpace);
        item.isFreeSpace = true;
        items.push_back(item);
    }
    built.hueCount = int(std::min<size_t>(entries.nodeEntryCount, size_t(std::numeric_limits<int>::max())));
    return built;
}

// Below a volume root: the children that can be seen, largest first, then the smaller
// objects and the hidden items. None at all when the folder holds no byte to show.
//
// A child whose area cannot exceed gap² can never show (both of its sides would have to
// outgrow the gap), so it joins the smaller objects; what is left is the head of the size
// order and the only part that gets sorted. Its area needs the final total, but the
// running sum never exceeds that total, so testing against it already drops most
// invisible children without storing them. Entries of zero bytes or less take no part.
Items collectFolderItems(const TreemapLayoutEngine& engine, const FileNode& focused, const LayoutFocus& focus,
                         const QRectF& rect) {
    const double area = rect.width() * rect.height();
    const double gap2 = engine.style.treemapGap * engine.style.treemapGap;
    const double cut = engine.smallerObjectsThreshold * double(focused.allocatedSize());
    auto canShow = [&](int64_t size, int64_t total) {
        return double(size) >= cut && double(size) * area > gap2 * double(total);
    };
    int64_t childSum = 0;
    const ChildPartition parts =
        partitionChildren(focused, engine.groupHiddenItems, [&](const FileNode&, int64_t x) {
            if (x <= 0)
                return ChildPlace::none;
            childSum = satAdd(childSum, x);
            return canShow(x, childSum) ? ChildPlace::node : ChildPlace::smallerObjects;
        });
    const int64_t hiddenSum = parts.hiddenSum;
    const bool drawsHidden = hiddenSum >= 1;
    Items built;
    // Moving a child into the smaller-objects sum leaves the total alone.
    const int64_t total = drawsHidden ? satAdd(childSum, hiddenSum) : childSum;
    if (total < 1)
        return built;
    int64_t smallerSum = parts.smallerObjectsSum;
    std::vector<SizedChild> visible;
    for (const SizedChild& e : parts.nodes) {
        if (canShow(e.size, total))
            visible.push_back(e);
        else
            smallerSum = satAdd(smallerSum, e.size);
    }
    sortLargestFirst(visible);
    std::vector<Item>& items = built.items;
    built.hueCount = focus.isRoot ? std::max(int(visible.size()), 1) : focus.topLevelCount;
    for (size_t k = 0; k < visible.size(); ++k)
        items.push_back(childItem(visible[k], focus.isRoot ? int(k) : focus.focusHueIndex));
    built.nodeItemCount = items.size();
    if (smallerSum >= 1) {
        Item item = summaryItem(focused, smallerSum);
        item.isGroupedSmallerObjects = true;
        item.topLevelIndex = focus.isRoot ? 0 : focus.focusHueIndex;
        item.aggregateID = smallerObjectsAggregateID(focused.id());
        item.aggregateSize = smallerSum;
        items.push_back(item);
    }
    if (drawsHidden)
        items.push_back(hiddenItem(focused, hiddenSum));
    return built;
}

} // namespace

std::vector<QRectF> TreemapLayoutEngine::squarify(std::span<const double> areas, const QRectF& rect,
                                                  double gap) {
    std::vector<QRectF> rects(areas.size());
    const RowPlacer placer(areas, rects, gap);
    QRectF remaining = rect;
    std::vector<size_t> row;
    double s = 0, m = 0, M = 0;

    for (size_t i = 0; i < areas.size(); ++i) {
        const double a = areas[i];
        for (;;) {
            const double side = std::min(remaining.width(), remaining.height());
            if (row.empty()) {
                row.push_back(i);
                s = a, m = a, M = a;
                break;
            }
            const double s2 = s + a, m2 = std::min(m, a), M2 = std::max(M, a);
            const bool newComputable = s2 > 0 && m2 > 0 && side > 0;
            const bool currentComputable = s > 0 && m > 0 && side > 0;
            bool join;
            if (newComputable && currentComputable) {
                const double w2 = worstRatio(s2, m2, M2, side), w = worstRatio(s, m, M, side);
                join = !(w2 > w); // ties and NaN comparisons join
            } else if (newComputable) {
                join = !std::isnan(worstRatio(s2, m2, M2, side));
            } else if (currentComputable) {
                join = !(worstRatio(s, m, M, side) < std::numeric_limits<double>::infinity());
            } else {
                join = true;
            }
            if (join) {
                row.push_back(i);
                s = s2, m = m2, M = M2;
                break;
            }
            remaining = placer.place(row, remaining);
            row.clear();
        }
    }
    if (!row.empty())
        placer.place(row, remaining);
    return rects;
}

namespace {

// Each item's rectangle in `rect`, in item order; an empty one (QRectF()) for an item that
// gets no place. None at all when the items hold no byte.
//
// Squarified rows hold only while the areas come largest first: a small rectangle that
// opens a row along a long side takes in the larger ones after it and is left a strip too
// thin to see or click. The children come sorted, but the summaries after them need not be
// smaller (at a volume root the inaccessible and free space usually dwarf the hidden
// items), so they are placed where their size puts them.
std::vector<QRectF> placeItems(const Items& built, const QRectF& rect, double gap) {
    const std::vector<Item>& items = built.items;
    int64_t total = 0;
    for (const Item& item : items)
        total = satAdd(total, item.size);
    if (total < 1)
        return {};
    const std::vector<size_t> placement = placementOrder(items, built.nodeItemCount);
    const double scale = rect.width() * rect.height() / double(total);
    std::vector<double> areas(items.size());
    for (size_t k = 0; k < items.size(); ++k)
        areas[k] = scale * double(items[placement[k]].size);
    const std::vector<QRectF> placed = TreemapLayoutEngine::squarify(areas, rect, gap);
    std::vector<QRectF> rects(items.size());
    for (size_t k = 0; k < items.size(); ++k)
        rects[placement[k]] = placed[k];
    return rects;
}

// The segments of the placed items, in item order, each in its colour; items without a
// rectangle are left out.
std::vector<MapSegment> colouredSegments(const Items& built, const std::vector<QRectF>& rects,
                                         const MapStyle& style) {
    std::vector<MapSegment> out;
    out.reserve(rects.size());
    for (size_t k = 0; k < rects.size(); ++k) {
        if (rects[k].isNull())
            continue;
        const Item& item = built.items[k];
        MapSegment seg;
        seg.node = FileNodePtr(const_cast<FileNode*>(item.node));
        seg.depth = 1;
        seg.rect = rects[k];
        seg.isGroupedSmallerObjects = item.isGroupedSmallerObjects;
        seg.isInaccessibleSpace = item.isInaccessibleSpace;
        seg.isFreeSpace = item.isFreeSpace;
        seg.isHiddenAggregate = item.isHiddenAggregate;
        seg.aggregateID = item.aggregateID;
        seg.aggregateSize = item.aggregateSize;
        if (item.isInaccessibleSpace)
            seg.color = style.neutralColor(style.inaccessibleGray);
        else if (item.isFreeSpace)
            seg.color = style.neutralColor(style.freeSpaceGray);
        else if (item.isHiddenAggregate)
            seg.color = style.neutralColor(style.hiddenItemsGray);
        else if (item.isGroupedSmallerObjects)
            seg.color = style.smallerObjectsColor(item.topLevelIndex, built.hueCount, 1);
        else
            seg.color = style.nodeColor(item.topLevelIndex, built.hueCount, 1, item.cloudStatus);
        out.push_back(std::move(seg));
    }
    return out;
}

} // namespace

std::vector<MapSegment> TreemapLayoutEngine::layout(const FileNodePtr& node,
                                                    const std::optional<VolumeContext>& volumeContext,
                                                    const QRectF& rect) const {
    if (!node || !(rect.width() > 0) || !(rect.height() > 0))
        return {};
    const FileNode& focused = *node;
    // At the root the top-level count is not needed (hues follow the sorted children),
    // so a root of a million children is read only once.
    const LayoutFocus focus = LayoutFocus::resolve(node, smallerObjectsThreshold, false);

    const Items built = volumeContext ? collectVolumeItems(focused, *volumeContext, focus, groupHiddenItems)
                                      : collectFolderItems(*this, focused, focus, rect);
    const std::vector<QRectF> rects = placeItems(built, rect, style.treemapGap);
    return colouredSegments(built, rects, style);
}

} // namespace qv
