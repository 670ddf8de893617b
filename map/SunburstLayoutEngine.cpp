#include "map/SunburstLayoutEngine.h"

#include "map/DisplayChild.h"
#include "model/core/Saturating.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

namespace {

constexpr double kFullTurn = 2 * std::numbers::pi;

// The cast is needed because FileNodePtr points to a non-const FileNode, while the builder walks
// the tree through const references.
FileNodePtr ref(const FileNode* node) {
    return FileNodePtr(const_cast<FileNode*>(node));
}

class RingBuilder {
public:
    RingBuilder(const SunburstLayoutEngine& engine, std::vector<double> radii, std::vector<MapSegment>& out)
        : engine_(engine), style_(engine.style), radii_(std::move(radii)), out_(out) {}

    void appendRing(const FileNode& parent, int depth, int hue, bool isRoot, int hueCount, double a0,
                    double a1);
    void appendVolumeRing(const FileNode& focused, const VolumeContext& context, const LayoutFocus& focus);

private:
    // A ring's share of one parent: the children drawn as themselves (largest first), and
    // the bytes of those too small to see and of the grouped small hidden ones.
    struct RingEntries {
        std::vector<SizedChild> visible;
        int64_t smallerSum = 0;
        int64_t hiddenSum = 0;
    };
    RingEntries collectRing(const FileNode& parent, double span, double midRadius) const;
    // The smaller-objects and hidden-items arcs after a parent's children, from `cursor`.
    void appendAggregateArcs(const FileNode& parent, int depth, int hue, bool isRoot, int hueCount,
                             const RingEntries& entries, double span, double cursor);
    // The hidden items, inaccessible and free space after a volume root's children.
    void appendVolumeSummaryArcs(const FileNode& focused, const VolumeEntries& entries, double total,
                                 double cursor);

    // Depth counts from 1, as entry 0 of the radii is the edge of the hole: ring 1 lies between
    // entries 0 and 1. A depth of 0 would wrap to a huge index.
    double innerRadius(int depth) const { return radii_[size_t(depth - 1)]; }
    // A view too small for the ring gap gets rings of thickness 0, never inverted ones.
    double outerRadius(int depth) const {
        return std::max(radii_[size_t(depth)] - style_.ringGap, innerRadius(depth));
    }
    double aggregateHalfGap() const {
        return std::max(style_.segmentAngularGap, style_.aggregateAngularGap) / 2;
    }
    // For merged and space arcs `node` is the folder they belong to, not an item of their own; the
    // caller then sets the flags that tell them apart.
    MapSegment arc(const FileNode& node, int depth, double start, double end, QColor color) const {
        MapSegment s;
        s.node = ref(&node);
        s.depth = depth;
        s.startAngle = start;
        s.endAngle = end;
        s.innerRadius = innerRadius(depth);
        s.outerRadius = outerRadius(depth);
        s.color = color;
        return s;
    }

    const SunburstLayoutEngine& engine_;
    const MapStyle& style_;
    std::vector<double> radii_;
    std::vector<MapSegment>& out_;
};

RingBuilder::RingEntries RingBuilder::collectRing(const FileNode& parent, double span,
                                                  double midRadius) const {
    const double s = double(parent.allocatedSize());
    const double cut = engine_.smallerObjectsThreshold * s;
    // Whether a child is drawn depends on its own size only, and larger children pass
    // whenever smaller ones do: the drawn children are the head of the size order. So
    // only they are sorted; a folder of a million tiny files costs one pass.
    ChildPartition parts =
        partitionChildren(parent, engine_.groupHiddenItems, [=](const FileNode&, int64_t x) {
            return double(x) >= cut && span * midRadius * (double(x) / s) >= 1 ? ChildPlace::node
                                                                               : ChildPlace::smallerObjects;
        });
    sortLargestFirst(parts.nodes);
    return {std::move(parts.nodes), parts.smallerObjectsSum, parts.hiddenSum};
}

void RingBuilder::appendRing(const FileNode& parent, int depth, int hue, bool isRoot, int hueCount, double a0,
                             double a1) {
    if (size_t(depth) >= radii_.size() || parent.allocatedSize() < 1 || parent.childCount() == 0)
        return;

    const double span = a1 - a0;
    const double s = double(parent.allocatedSize());
    const RingEntries entries = collectRing(parent, span, (innerRadius(depth) + outerRadius(depth)) / 2);
    const std::vector<SizedChild>& visible = entries.visible;

    const int ringHueCount = isRoot ? std::max(int(visible.size()), 1) : hueCount;
    const bool hasNextRing = size_t(depth) < radii_.size() - 1;
    double cursor = a0;
    for (size_t k = 0; k < visible.size(); ++k) {
        const FileNode& child = *visible[k].node;
        const int childHue = isRoot ? int(k) : hue;
        const double end = cursor + span * (double(child.allocatedSize()) / s);
        out_.push_back(arc(child, depth, cursor + style_.segmentAngularGap / 2,
                           end - style_.segmentAngularGap / 2,
                           style_.nodeColor(childHue, ringHueCount, depth, child.cloudStatus())));
        if (child.childCount() > 0 && hasNextRing)
            appendRing(child, depth + 1, childHue, false, ringHueCount, cursor, end);
        cursor = end;
    }
    appendAggregateArcs(parent, depth, hue, isRoot, hueCount, entries, span, cursor);
}

void RingBuilder::appendAggregateArcs(const FileNode& parent, int depth, int hue, bool isRoot, int hueCount,
                                      const RingEntries& entries, double span, double cursor) {
    const double s = double(parent.allocatedSize());
    const double g = aggregateHalfGap();
    if (entries.smallerSum >= 1) {
        const double width = span * (double(entries.smallerSum) / s);
        MapSegment seg = arc(parent, depth, cursor + g, cursor + width - g,
                             style_.smallerObjectsColor(isRoot ? 0 : hue, hueCount, depth));
        seg.isGroupedSmallerObjects = true;
        seg.aggregateID = smallerObjectsAggregateID(parent.id());
        seg.aggregateSize = entries.smallerSum;
        out_.push_back(std::move(seg));
        cursor += width;
    }
    if (entries.hiddenSum >= 1) {
        const double width = span * (double(entries.hiddenSum) / s);
        MapSegment seg =
            arc(parent, depth, cursor + g, cursor + width - g, style_.neutralColor(style_.hiddenItemsGray));
        seg.isHiddenAggregate = true;
        seg.aggregateID = hiddenAggregateID(parent.id());
        seg.aggregateSize = entries.hiddenSum;
        out_.push_back(std::move(seg));
    }
}

// The ring's total: the volume's capacity with free space shown, otherwise the space in use
// or what the scan found where that is more. It never holds more than a full turn: when the
// capacity figures are unreadable (0) or smaller than what the scan found, the arcs
// themselves set the total. Otherwise the ring would overlap itself and its far end could
// not be hit.
int64_t volumeRingTotal(const VolumeEntries& entries, const VolumeContext& context) {
    const SpaceAccounting& acc = context.accounting;
    const int64_t total = context.showFreeSpace ? acc.volumeTotalCapacity
                                                : std::max(acc.usedCapacity(), acc.enumeratedAllocatedSize);
    const int64_t arcSum =
        satAdd(satAdd(satAdd(entries.childSum, entries.hidden), entries.inaccessible), entries.freeSpace);
    return std::max(total, arcSum);
}

void RingBuilder::appendVolumeRing(const FileNode& focused, const VolumeContext& context,
                                   const LayoutFocus& focus) {
    // Every node entry is drawn here, however small: no threshold, no minimum arc.
    const VolumeEntries entries = collectVolumeEntries(focused, context, engine_.groupHiddenItems);
    const int64_t total = volumeRingTotal(entries, context);
    if (total < 1)
        return;
    const double t = double(total);
    const std::vector<const FileNode*> nodes = nodesOf(entries.children);

    int hueCount = focus.topLevelCount;
    const std::vector<int> positions = focus.isRoot ? topLevelPositions(focus, nodes, &hueCount)
                                                    : std::vector<int>(nodes.size(), focus.focusHueIndex);
    double cursor = 0;
    for (size_t k = 0; k < nodes.size(); ++k) {
        const FileNode& child = *nodes[k];
        const int hue = positions[k];
        const double end = cursor + double(child.allocatedSize()) / t * kFullTurn;
        out_.push_back(arc(child, 1, cursor + style_.segmentAngularGap / 2,
                           end - style_.segmentAngularGap / 2,
                           style_.nodeColor(hue, hueCount, 1, child.cloudStatus())));
        if (child.childCount() > 0)
            appendRing(child, 2, hue, false, hueCount, cursor, end);
        cursor = end;
    }
    appendVolumeSummaryArcs(focused, entries, t, cursor);
}

void RingBuilder::appendVolumeSummaryArcs(const FileNode& focused, const VolumeEntries& entries, double total,
                                          double cursor) {
    const double g = aggregateHalfGap();
    auto appendSpace = [&](int64_t bytes, double gray) -> MapSegment& {
        const double width = double(bytes) / total * kFullTurn;
        out_.push_back(arc(focused, 1, cursor + g, cursor + width - g, style_.neutralColor(gray)));
        cursor += width;
        return out_.back();
    };
    if (entries.hidden >= 1) {
        MapSegment& seg = appendSpace(entries.hidden, style_.hiddenItemsGray);
        seg.isHiddenAggregate = true;
        seg.aggregateID = hiddenAggregateID(focused.id());
        seg.aggregateSize = entries.hidden;
    }
    if (entries.inaccessible >= 1)
        appendSpace(entries.inaccessible, style_.inaccessibleGray).isInaccessibleSpace = true;
    if (entries.freeSpace >= 1)
        appendSpace(entries.freeSpace, style_.freeSpaceGray).isFreeSpace = true;
}

} // namespace

std::vector<double> SunburstLayoutEngine::ringBoundaries(int count, double inner, double outer,
                                                         double taper) {
    const double span = std::max(outer - inner, 0.0);
    const int n = count < 1 ? 1 : count;
    const double r = taper <= 0.05 ? 0.05 : (taper > 1.0 ? 1.0 : taper);
    // The first thickness of a geometric series whose n terms add up to the span. For 3 rings from
    // 40 to 110 with taper 0.5 it is 70 * 0.5 / 0.875 = 40, then 20 and 10, giving radii 40, 80,
    // 100, 110. Near a taper of 1 the formula approaches 0 / 0, so the span is divided evenly.
    double t = std::abs(r - 1) < 0.0001 ? span / n : span * (1 - r) / (1 - std::pow(r, n));
    std::vector<double> radii(size_t(n) + 1);
    radii[0] = inner;
    for (int k = 0; k < n; ++k) {
        radii[size_t(k) + 1] = radii[size_t(k)] + t;
        t *= r;
    }
    return radii;
}

std::vector<MapSegment> SunburstLayoutEngine::layout(const FileNodePtr& node,
                                                     const std::optional<VolumeContext>& volumeContext,
                                                     const QRectF& rect) const {
    std::vector<MapSegment> out;
    // Written as a negated comparison so that a NaN width or height is rejected too.
    if (!node || !(rect.width() > 0) || !(rect.height() > 0))
        return out;
    // At the root the top-level count is not needed outside the volume ring, which
    // counts it itself: a root of a million children is then read only once.
    const LayoutFocus focus = LayoutFocus::resolve(node, smallerObjectsThreshold, false);

    const double outer = std::min(rect.width(), rect.height()) * 0.5;
    const double inner = style.centerHoleRatio * outer;
    const int ringCount = int(std::clamp(std::round(style.sunburstRingCount), 1.0, 64.0));
    RingBuilder builder(*this, ringBoundaries(ringCount, inner, outer, style.ringTaper), out);

    // A volume ring is attempted even for an empty folder, since inaccessible or free space may
    // still fill it.
    if (volumeContext) {
        builder.appendVolumeRing(*node, *volumeContext, focus);
    } else if (node->allocatedSize() >= 1 && node->childCount() > 0) {
        builder.appendRing(*node, 1, focus.focusHueIndex, focus.isRoot, focus.topLevelCount, 0, kFullTurn);
    }
    return out;
}

} // namespace qv
