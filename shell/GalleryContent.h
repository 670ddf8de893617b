#pragma once

#include "model/ScanSource.h"
#include "shell/VolumeUsage.h"

#include <QList>
#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace qv {

class SidebarViewModel;

// An adaptive grid column: as many columns as fit at `minimum` width with `spacing`
// between them (at least one), each sharing the width equally but no wider than `maximum`.
struct AdaptiveGrid {
    int minimum = 0;
    int maximum = 0;
    int spacing = 0;

    int columnCount(int width) const;
    int cellWidth(int width) const;
};

inline constexpr AdaptiveGrid kVolumeGrid{340, 480, 20};
inline constexpr AdaptiveGrid kFavoriteGrid{200, 280, 10};

// The gallery's volume cards: the startup disk, then every other volume in the model's order.
QList<ScanSource> volumeSources(const SidebarViewModel& viewModel);

// True when `first` is the home folder and `second` is not; paths are compared after
// lexical normalisation (no ".", "..", doubled or trailing separators), never on disk.
bool homeFolderFirst(const ScanSource& first, const ScanSource& second, const std::string& home);

// The favourites in their stored order, except that the home folder comes first.
QList<ScanSource> orderedFavorites(QList<ScanSource> favorites, const std::string& home);

// A line of text on a volume card or favourite chip, with how it is set.
struct GalleryLine {
    enum class Role { name, freeOfTotal, percentFull, indexed, chipName, size };
    Role role = Role::name;
    QString text;
    VolumeUsage::Tone tone = VolumeUsage::Tone::normal; // only for percentFull

    bool operator==(const GalleryLine&) const = default;
};

// Name; "<available> free of <total>" with both capacities; "<n>% full" when the total is
// at least one byte; "<size> indexed" once scanned.
std::vector<GalleryLine> volumeCardLines(const ScanSource& source);
// Name (chipName), then the indexed size once scanned.
std::vector<GalleryLine> favoriteChipLines(const ScanSource& source);

} // namespace qv
