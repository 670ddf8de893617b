#pragma once

#include "model/ScanSource.h"
#include "shell/VolumeUsage.h"

#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace qv {

class ShellTestAccess;

// What the drive gallery's cards and chips share: they show one source, fill a rounded
// background that darkens while the pointer is over them, and call `onSelect` when clicked
// (or activated with Space or Return after tabbing to them). The source can be replaced at
// any time, which repaints the tile and keeps its hover state.
class GalleryTile : public QWidget {
    Q_OBJECT

public:
    ~GalleryTile() override;

    const ScanSource& source() const { return source_; }
    void setSource(const ScanSource& source);
    bool isHovering() const { return hovering_; }

protected:
    // `restOpacity` is the background's opacity while not hovered (0.9 while hovered).
    GalleryTile(const ScanSource& source, std::function<void()> onSelect, double cornerRadius,
                double restOpacity, QWidget* parent);

    virtual void sourceChanged() {}
    virtual void paintContent(QPainter& painter) = 0;

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ShellTestAccess;

    void activate();

    ScanSource source_;
    std::function<void()> onSelect_;
    double cornerRadius_;
    double restOpacity_;
    bool hovering_ = false;
    bool pressed_ = false;
};

// A volume's card: the usage ring, then its name, free and total capacity, how full it is
// and how much the last scan indexed.
class VolumeCard : public GalleryTile {
    Q_OBJECT

public:
    VolumeCard(const ScanSource& source, std::function<void()> onSelect, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The ring's frame inside the card: 92 × 92, the stroke's centre line on its edge.
    QRectF ringFrame() const;

protected:
    void sourceChanged() override;
    void paintContent(QPainter& painter) override;
};

// A favourite folder's chip: its icon, name and, once scanned, its size.
class FavoriteChip : public GalleryTile {
    Q_OBJECT

public:
    FavoriteChip(const ScanSource& source, std::function<void()> onSelect, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void sourceChanged() override;
    void paintContent(QPainter& painter) override;
};

// Paints the usage ring in `frame`: a grey track, the arc for `usage` when there is one
// (clockwise from 12 o'clock; red from 95 %, orange from 85 %, the colour gradient below),
// and the drive or network symbol in the middle.
void paintUsageRing(QPainter& painter, const QRectF& frame, const std::optional<VolumeUsage>& usage,
                    bool isNetwork, const QPalette& palette);

} // namespace qv
