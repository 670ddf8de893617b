/*
 * Builds the sidebar's status texts purely from the fields a ScanSource already carries.
 * sourceStatusLine() puts a failed last scan first and otherwise falls back to sizeCaption(),
 * which in turn extends freeOfTotalText().
 */
#include "shell/SourceStatus.h"

#include "items/SizeText.h"

#include <QCoreApplication>

namespace qv {

std::optional<QString> freeOfTotalText(const ScanSource& source) {
    if (source.kind == ScanSourceKind::favoriteFolder || !source.volumeAvailableCapacity ||
        !source.volumeTotalCapacity)
        return std::nullopt;
    // Both values go into one arg() call, which fills the two places in a single pass, so text
    // inserted for %1 is never searched for %2.
    return QCoreApplication::translate("SidebarView", "%1 free of %2")
        .arg(byteCountText(*source.volumeAvailableCapacity), byteCountText(*source.volumeTotalCapacity));
}

std::optional<QString> sizeCaption(const ScanSource& source) {
    if (std::optional<QString> freeOfTotal = freeOfTotalText(source)) {
        QString text = std::move(*freeOfTotal);
        // Tests whether a size is present, not its value: a scan that found 0 bytes still adds the
        // indexed part.
        if (source.lastScanAllocatedSize)
            text += QStringLiteral(" — ") + QCoreApplication::translate("SidebarView", "%1 indexed")
                                                .arg(byteCountText(*source.lastScanAllocatedSize));
        return text;
    }
    // Reached by favourites and by volumes lacking either capacity.
    if (source.lastScanAllocatedSize)
        return byteCountText(*source.lastScanAllocatedSize);
    return std::nullopt;
}

SourceStatusLine sourceStatusLine(const ScanSource& source) {
    if (source.lastScanWasRestricted) {
        // QT_TRANSLATE_NOOP only marks the literals for the translation tools and hands them on
        // unchanged; the lookup happens here at run time, so the context must stay the same in
        // both places.
        const auto line = [](const char* text, const char* toolTip) {
            return SourceStatusLine{.kind = SourceStatusLine::Kind::restricted,
                                    .text = QCoreApplication::translate("SidebarView", text),
                                    .toolTip = QCoreApplication::translate("SidebarView", toolTip)};
        };
        // The fault is looked at only when the last scan was restricted; otherwise its value has
        // no effect.
        switch (source.lastScanRootFault) {
        case ScanRootFault::notFound:
            return line(
                QT_TRANSLATE_NOOP("SidebarView", "Folder not found"),
                QT_TRANSLATE_NOOP("SidebarView",
                                  "There was no folder here on the last scan: it may have been moved, "
                                  "renamed or deleted, or its disk may not be mounted."));
        case ScanRootFault::notAFolder:
            return line(QT_TRANSLATE_NOOP("SidebarView", "Not a folder"),
                        QT_TRANSLATE_NOOP("SidebarView",
                                          "This is not a folder (a file, say), so there is nothing in it to "
                                          "scan."));
        // Leaves the switch for the permission warning below it.
        case ScanRootFault::noAccess:
            break;
        }
        // On Linux nothing grants a program wider access: the folder's permissions decide.
        return line(
            QT_TRANSLATE_NOOP("SidebarView", "No access — check permissions"),
            QT_TRANSLATE_NOOP("SidebarView",
                              "The system denied Quorvane access to this folder on the last scan. Give "
                              "your user permission to read it (and to open the folders above it), then "
                              "rescan."));
    }
    // A caption carries no tooltip. With no size to show either, the default line has kind none
    // and empty texts.
    if (std::optional<QString> caption = sizeCaption(source))
        return {.kind = SourceStatusLine::Kind::caption, .text = *caption};
    return {};
}

} // namespace qv
