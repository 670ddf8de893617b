#pragma once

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
// usage ring for the startup disk and every other mounted volume, the "Scan Startup Disk
// for Junk" button, and chips for the favourite folders (the home folder first). A click
// on a card or chip selects its source; the gallery writes nothing else.
//
// Cards and chips follow mounts, capacity answers, favourite changes and scan results in
// place: a tile that stays keeps its widget, its hover state and its place.
class DriveGalleryView : public QWidget {
    Q_OBJECT

public:
    // The "Scan Startup Disk for Junk" button is shown only when `onScanStartupJunk` is given.
    DriveGalleryView(SidebarViewModel* viewModel, std::function<void()> onScanStartupJunk,
                     QWidget* parent = nullptr);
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
    std::function<void()> onScanStartupJunk_;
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
