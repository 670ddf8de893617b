#pragma once

#include "items/Symbols.h"
#include "model/core/FileNode.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

namespace qv {

// What the cloud badge shows for a cloud status; none for an item that is not in the cloud.
struct CloudBadgeAppearance {
    Symbol symbol;
    QString toolTip;
    bool isTinted; // the accent colour; otherwise the secondary text colour
};

std::optional<CloudBadgeAppearance> cloudBadgeAppearance(CloudStatus status);

// Draws the badge for `status` centred in `rect`, in colours of `palette`.
void paintCloudBadge(QPainter& painter, const QRectF& rect, CloudStatus status, const QPalette& palette);

// A small cloud telling whether a cloud item's data is on the disk, with a tool tip; empty
// for other items. Tables draw it through paintCloudBadge in their delegates.
class CloudBadge : public QWidget {
    Q_OBJECT

public:
    explicit CloudBadge(FileNodePtr node, QWidget* parent = nullptr);
    ~CloudBadge() override;

    const FileNodePtr& node() const { return node_; }
    // Reads the node's status again (an eviction turns a download into a placeholder).
    void refresh();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FileNodePtr node_;
};

} // namespace qv
