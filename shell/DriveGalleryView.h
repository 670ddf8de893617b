#pragma once

#include "model/FavoritesStore.h"

#include <QUuid>
#include <QWidget>

#include <functional>
#include <map>
#include <string>

class QPushButton;
class QScrollArea;

namespace qv {

class AdaptiveGridWidget;
class GalleryTile;
class ShellTestAccess;
class SidebarViewModel;
struct ScanSource;

// The start screen of the detail area, shown while no source is selected: a card with a
// usage ring for the startup disk and every other mounted volume, the button that scans
// the source holding the home folder for junk ("Scan Startup Disk for Junk" where that is
// the startup disk, "Scan Home Disk for Junk" where home has a volume of its own), and
// chips for the favourite folders (the home folder first). A click on a card or chip
// selects its source; the gallery writes nothing else.
//
// Cards and chips follow mounts, capacity answers, favourite changes and scan results in
// place: a tile that stays keeps its widget, its hover state and its place.
class DriveGalleryView : public QWidget {
    Q_OBJECT

public:
    // The junk button is shown only when `onScanHomeForJunk` is given and some source holds
    // `homePath`, the home folder.
    DriveGalleryView(SidebarViewModel* viewModel, std::function<void()> onScanHomeForJunk,
                     std::string homePath = FavoritesStore::homeFolderPath(), QWidget* parent = nullptr);
    ~DriveGalleryView() override;

private:
    friend class ShellTestAccess;

    void syncVolumes();
    void syncFavorites();
    void updateJunkButton();
    // Brings `tiles` in step with `sources`, making tiles with `make`, and shows them in
    // `grid` in that order.
    void syncTiles(std::map<QUuid, GalleryTile*>& tiles, const QList<ScanSource>& sources,
                   AdaptiveGridWidget* grid, const std::function<GalleryTile*(const ScanSource&)>& make);
    std::function<void()> selectAction(const QUuid& id) const;

    SidebarViewModel* viewModel_;
    std::function<void()> onScanHomeForJunk_;
    std::string homePath_;

    QScrollArea* scroll_;
    AdaptiveGridWidget* volumeGrid_;
    QPushButton* junkButton_ = nullptr;
    QWidget* favoritesSection_;
    AdaptiveGridWidget* favoriteGrid_;
    std::map<QUuid, GalleryTile*> cards_;
    std::map<QUuid, GalleryTile*> chips_;
};

} // namespace qv
