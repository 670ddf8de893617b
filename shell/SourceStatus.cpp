/*
 * Turns a source's last scan result and capacities into the status line under its name.
 * sourceStatusLine() lets denied access win and otherwise asks sizeCaption(), which starts from
 * freeOfTotalText() and adds the scanned size when there is one. All three work from the source
 * alone and keep no state.
 */
#include "shell/SourceStatus.h"

#include "map/SizeText.h"

#include <QCoreApplication>

namespace qv {

std::optional<QString> freeOfTotalText(const ScanSource& source) {
    // Tests whether the capacities are present, not their values, so a full volume with 0 bytes
    // available still gets its text.
    if (source.kind == ScanSourceKind::favoriteFolder || !source.volumeAvailableCapacity ||
        !source.volumeTotalCapacity)
        return std::nullopt;
    // Passing both texts to one arg() call fills the placeholders in a single pass, so nothing in
    // the first text can be taken for a placeholder.
    return QCoreApplication::translate("SidebarView", "%1 free of %2")
        .arg(byteCountText(*source.volumeAvailableCapacity), byteCountText(*source.volumeTotalCapacity));
}

std::optional<QString> sizeCaption(const ScanSource& source) {
    if (std::optional<QString> freeOfTotal = freeOfTotalText(source)) {
        QString text = std::move(*freeOfTotal);
        if (source.lastScanAllocatedSize)
            text += QStringLiteral(" — ") + QCoreApplication::translate("SidebarView", "%1 indexed")
                                                .arg(byteCountText(*source.lastScanAllocatedSize));
        return text;
    }
    // Reached by favourites and by volumes that lack a capacity.
    if (source.lastScanAllocatedSize)
        return byteCountText(*source.lastScanAllocatedSize);
    return std::nullopt;
}

SourceStatusLine sourceStatusLine(const ScanSource& source) {
    if (source.lastScanWasRestricted)
        // On Linux nothing grants a program wider access: the folder's permissions decide.
        return {.kind = SourceStatusLine::Kind::restricted,
                .text = QCoreApplication::translate("SidebarView", "No access — check permissions"),
                .toolTip = QCoreApplication::translate(
                    "SidebarView", "The system denied Quorvane access to this folder on the last scan. Give "
                                   "your user permission to read it (and to open the folders above it), then "
                                   "rescan.")};
    if (std::optional<QString> caption = sizeCaption(source))
        return {.kind = SourceStatusLine::Kind::caption, .text = *caption};
    // The default line has Kind::none and empty texts, for a source with neither a usable capacity
    // pair nor a scanned size.
    return {};
}

} // namespace qv
