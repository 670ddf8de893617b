/*
 * Builds the scrolling start page and keeps its cards, chips and junk button in step with the view
 * model. The constructor assembles the fixed widgets, connects the model's signals and then runs
 * the three update steps once, since the signals only report later changes. Volumes and favourites
 * both go through syncTiles, which matches tiles to sources by id, reuses those that stay and
 * hands the resulting order to a grid. A click travels the other way: a tile runs its action,
 * which sets the selected source on the view model.
 */
#include "shell/DriveGalleryView.h"

#include "items/Symbols.h"
#include "model/FavoritesStore.h"
#include "model/SidebarViewModel.h"
#include "shell/AdaptiveGridWidget.h"
#include "shell/GalleryCards.h"
#include "shell/GalleryContent.h"
#include "shell/ToneLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kMaximumWidth = 1100;
constexpr int kPadding = 32;
constexpr int kSectionSpacing = 24;

// The junk button's sparkles follow the button's text colour across palette changes.
class SymbolButton : public QPushButton {
public:
    SymbolButton(Symbol symbol, const QString& text, QWidget* parent)
        : QPushButton(text, parent), symbol_(symbol) {
        applyIcon();
    }

protected:
    // The icon is made with a fixed colour, so a new palette needs a new icon; the base class
    // handles the event first.
    void changeEvent(QEvent* event) override {
        QPushButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            applyIcon();
    }

private:
    void applyIcon() {
        setIcon(symbolIcon(symbol_, palette().color(QPalette::ButtonText), kButtonSymbolSizes));
    }

    Symbol symbol_;
};

} // namespace

DriveGalleryView::DriveGalleryView(SidebarViewModel* viewModel, std::function<void()> onScanHomeForJunk,
                                   std::string homePath, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), onScanHomeForJunk_(std::move(onScanHomeForJunk)),
      homePath_(std::move(homePath)), scroll_(new QScrollArea(this)),
      volumeGrid_(new AdaptiveGridWidget(kVolumeGrid)), favoritesSection_(new QWidget),
      favoriteGrid_(new AdaptiveGridWidget(kFavoriteGrid)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    scroll_->setObjectName(QStringLiteral("galleryScroll"));
    // The page follows the viewport's width, so the grids get a real width from which to derive
    // their column count and height.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll_);

    // The column is at most 1100 wide, centred in a wider window.
    auto* page = new QWidget;
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setMaximumWidth(kMaximumWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centring->addStretch(0);
    // Only the column has a stretch factor, so it takes all the width up to its maximum and the
    // spacers share what is left: a page 1500 wide leaves 200 on each side.
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    layout->setSpacing(kSectionSpacing);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* title =
        new ToneLabel(tr("Choose a drive to map"), TextStyle::title2, Tone::primary, column, QFont::DemiBold);
    title->setObjectName(QStringLiteral("galleryTitle"));
    auto* subtitle = new ToneLabel(tr("Click a drive to scan it and see what's taking up space."),
                                   TextStyle::body, Tone::secondary, column);
    subtitle->setWordWrap(true);
    header->addWidget(title);
    header->addWidget(subtitle);
    layout->addLayout(header);

    volumeGrid_->setObjectName(QStringLiteral("volumeGrid"));
    layout->addWidget(volumeGrid_);

    // Without an action the button is never made and junkButton_ stays null, which
    // updateJunkButton checks. The text given here is replaced there as soon as a home source is
    // found.
    if (onScanHomeForJunk_) {
        junkButton_ = new SymbolButton(Symbol::sparklesSlim, tr("Scan Startup Disk for Junk"), column);
        junkButton_->setObjectName(QStringLiteral("scanStartupJunkButton"));
        junkButton_->setMinimumHeight(junkButton_->sizeHint().height() + 6);
        connect(junkButton_, &QPushButton::clicked, this, [this] { onScanHomeForJunk_(); });
        layout->addWidget(junkButton_, 0, Qt::AlignLeft);
    }

    favoritesSection_->setObjectName(QStringLiteral("favoritesSection"));
    auto* favorites = new QVBoxLayout(favoritesSection_);
    favorites->setContentsMargins(0, 0, 0, 0);
    favorites->setSpacing(10);
    favorites->addWidget(
        new ToneLabel(tr("Favorite Folders"), TextStyle::headline, Tone::primary, favoritesSection_));
    favoriteGrid_->setObjectName(QStringLiteral("favoriteGrid"));
    favorites->addWidget(favoriteGrid_);
    layout->addWidget(favoritesSection_);
    layout->addStretch(1);

    scroll_->setWidget(page);

    connect(viewModel_, &SidebarViewModel::thisMacChanged, this, [this] {
        syncVolumes();
        updateJunkButton();
    });
    connect(viewModel_, &SidebarViewModel::volumesChanged, this, [this] {
        syncVolumes();
        updateJunkButton();
    });
    connect(viewModel_, &SidebarViewModel::favoritesChanged, this, [this] {
        syncFavorites();
        updateJunkButton();
    });
    syncVolumes();
    syncFavorites();
    updateJunkButton();
}

DriveGalleryView::~DriveGalleryView() = default;

// The id is captured by value, and the view model must outlive every tile that holds the action.
std::function<void()> DriveGalleryView::selectAction(const QUuid& id) const {
    // Holds no pointer to the gallery: the host may delete it while the selection is set.
    return [viewModel = viewModel_, id] { viewModel->setSelectedSourceID(id); };
}

// Each source found in the old map moves to `kept`, so what remains in `tiles` afterwards is just
// what has to go. With tiles A and B and sources B, C, B, tile B is updated in place, C is made,
// the second B is skipped and A is deleted; the grid gets B, C.
void DriveGalleryView::syncTiles(std::map<QUuid, GalleryTile*>& tiles, const QList<ScanSource>& sources,
                                 AdaptiveGridWidget* grid,
                                 const std::function<GalleryTile*(const ScanSource&)>& make) {
    std::map<QUuid, GalleryTile*> kept;
    QList<QWidget*> order;
    for (const ScanSource& source : sources) {
        if (kept.count(source.id))
            continue;
        GalleryTile* tile = nullptr;
        if (auto found = tiles.find(source.id); found != tiles.end()) {
            tile = found->second;
            tiles.erase(found);
            tile->setSource(source);
        } else {
            // A new tile has no parent yet; setItems below makes it a child of the grid, which
            // then owns it.
            tile = make(source);
        }
        kept.emplace(source.id, tile);
        order.push_back(tile);
    }
    // A tile that goes may be the one being clicked: the event loop deletes it.
    for (auto& [id, tile] : tiles) {
        // Hiding at once matters because the tile remains a child of the grid until the event loop
        // deletes it, and setItems doesn't hide what it leaves out.
        tile->hide();
        tile->deleteLater();
    }
    tiles = std::move(kept);
    grid->setItems(order);
}

void DriveGalleryView::syncVolumes() {
    syncTiles(cards_, volumeSources(*viewModel_), volumeGrid_,
              [this](const ScanSource& source) { return new VolumeCard(source, selectAction(source.id)); });
}

void DriveGalleryView::syncFavorites() {
    const QList<ScanSource> favorites = orderedFavorites(viewModel_->favorites(), homePath_);
    syncTiles(chips_, favorites, favoriteGrid_,
              [this](const ScanSource& source) { return new FavoriteChip(source, selectAction(source.id)); });
    // Hiding the whole section takes its heading away along with the empty grid.
    favoritesSection_->setVisible(!favorites.isEmpty());
}

// The button names the source it scans, which mounts and favourites can change.
void DriveGalleryView::updateJunkButton() {
    if (!junkButton_)
        return;
    const std::optional<ScanSource> home = viewModel_->homeSource(homePath_);
    // While homeSource finds nothing, the button is hidden and keeps its last text and tooltip.
    junkButton_->setVisible(home.has_value());
    if (!home)
        return;
    junkButton_->setText(viewModel_->junkScanTitle(*home));
    junkButton_->setToolTip(
        tr("Scan %1 and jump straight to the System Junk results").arg(home->displayName));
}

} // namespace qv
