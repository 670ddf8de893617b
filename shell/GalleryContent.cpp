#include "shell/GalleryContent.h"

#include "items/SizeText.h"
#include "model/SidebarViewModel.h"
#include "shell/SourceStatus.h"

#include <QCoreApplication>

#include <algorithm>

namespace qv {

// n columns need n * minimum + (n - 1) * spacing, hence the spacing added on both sides of the
// division. For the volume grid at 1036 that is 1056 / 360, so 2 columns; cellWidth then gets 508
// and cuts it to 480.
int AdaptiveGrid::columnCount(int width) const {
    return std::max(1, (width + spacing) / (minimum + spacing));
}

int AdaptiveGrid::cellWidth(int width) const {
    const int columns = columnCount(width);
    return std::clamp((width - spacing * (columns - 1)) / columns, 0, maximum);
}

QList<ScanSource> volumeSources(const SidebarViewModel& viewModel) {
    QList<ScanSource> sources{viewModel.thisMac()};
    sources += viewModel.volumes();
    return sources;
}

bool homeFolderFirst(const ScanSource& first, const ScanSource& second, const std::string& home) {
    const std::string normalHome = lexicallyNormalPath(home);
    return lexicallyNormalPath(first.url) == normalHome && lexicallyNormalPath(second.url) != normalHome;
}

QList<ScanSource> orderedFavorites(QList<ScanSource> favorites, const std::string& home) {
    // The sort must be stable, since all folders but home compare as equal: Music, home, Work
    // becomes home, Music, Work.
    std::stable_sort(favorites.begin(), favorites.end(), [&home](const ScanSource& a, const ScanSource& b) {
        return homeFolderFirst(a, b, home);
    });
    return favorites;
}

std::vector<GalleryLine> volumeCardLines(const ScanSource& source) {
    using Role = GalleryLine::Role;
    std::vector<GalleryLine> lines{{Role::name, source.displayName}};
    if (std::optional<QString> freeOfTotal = freeOfTotalText(source))
        lines.push_back({Role::freeOfTotal, std::move(*freeOfTotal)});
    if (std::optional<VolumeUsage> usage = volumeUsage(source))
        lines.push_back({Role::percentFull,
                         QCoreApplication::translate("DriveGalleryView", "%1% full").arg(usage->percentFull),
                         usage->tone});
    if (source.lastScanAllocatedSize)
        lines.push_back({Role::indexed, QCoreApplication::translate("DriveGalleryView", "%1 indexed")
                                            .arg(byteCountText(*source.lastScanAllocatedSize))});
    return lines;
}

std::vector<GalleryLine> favoriteChipLines(const ScanSource& source) {
    std::vector<GalleryLine> lines{{GalleryLine::Role::chipName, source.displayName}};
    if (source.lastScanAllocatedSize)
        lines.push_back({GalleryLine::Role::size, byteCountText(*source.lastScanAllocatedSize)});
    return lines;
}

} // namespace qv
