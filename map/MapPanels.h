#pragma once

#include "model/core/FileNode.h"
#include "model/core/SpaceAccounting.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace qv {

// The texts of the map's two information cards, worked out without widgets.

// The card for the space of a volume that the scan could not reach.
struct InaccessiblePanelContent {
    QString title;                          // "Inaccessible Space"
    int64_t inaccessibleBytes = 0;          // used - enumerated, never below 0
    QString size;                           // those bytes as a byte count
    std::optional<QString> permissionsLine; // only with at least one restricted path
};

InaccessiblePanelContent inaccessibleInfoPanelContent(const SpaceAccounting& accounting);

// The card listing what a folder's "Hidden items" segment stands for.
struct HiddenItemsPanelContent {
    struct Row {
        int64_t id = 0;
        QString name;
        QString size;
    };
    QString title; // "Hidden items"
    int64_t itemCount = 0;
    int64_t totalBytes = 0;
    QString summary;                  // "3 hidden items · 1.2 MB"
    std::vector<Row> rows;            // the five largest
    std::optional<QString> moreLine;  // "…and 2 more"
    std::optional<QString> cloudLine; // "… of this is cloud-synced storage"
    QString footnote;
};

// From the folder's current children, with the same rule that groups them in the map.
HiddenItemsPanelContent hiddenItemsPanelContent(const FileNode& folder);

} // namespace qv
