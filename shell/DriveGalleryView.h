#pragma once

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace qv {

class SidebarViewModel;

// The start screen of the detail area. Stand-in until it is built: a button per source.
class DriveGalleryView : public QWidget {
    Q_OBJECT

public:
    // The "Scan Startup Disk for Junk" button is shown only when `onScanStartupJunk` is given.
    DriveGalleryView(SidebarViewModel* viewModel, std::function<void()> onScanStartupJunk,
                     QWidget* parent = nullptr);
    ~DriveGalleryView() override;

private:
    void rebuild();

    SidebarViewModel* viewModel_;
    std::function<void()> onScanStartupJunk_;
    QWidget* buttons_ = nullptr;
    QVBoxLayout* layout_;
};

} // namespace qv
