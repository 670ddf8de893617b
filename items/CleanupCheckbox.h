#pragma once

#include "model/core/FileNode.h"
#include "model/core/NodeIdMap.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QPainter;

namespace qv {

class CleanupListStore;
class SettingsStore;

// What a row's cleanup checkbox shows for its node.
struct CleanupCheckboxAppearance {
    enum class Kind {
        lock,      // hidden, hidden files not allowed, not on the list: cannot be added
        unchecked, // may be added
        checked,   // on the list: a click takes it off, whatever the setting says
    };
    Kind kind;
    QString toolTip;
};

CleanupCheckboxAppearance cleanupCheckboxAppearance(const FileNode& node, const CleanupListStore& store,
                                                    const SettingsStore& settings);

// How a checkbox is drawn: hovered, and standing on a selected row (whose background is
// the accent colour, so the checked box turns to the selected text colour).
struct CheckIndicatorState {
    bool isHovered = false;
    bool isOnSelection = false;
};

// Draws a checkbox indicator centred in `cell` in colours of `palette`, at `opacity`. It is
// drawn here, not by the widget style: a style's box drawn from a dark palette it was not
// made for can vanish against the rows.
void paintCheckIndicator(QPainter& painter, const QPalette& palette, const QRect& cell, bool checked,
                         double opacity = 1, CheckIndicatorState state = {});
// Draws a row checkbox's appearance (the indicator or the lock) centred in `cell`.
void paintCleanupCheckbox(QPainter& painter, const QPalette& palette, const QRect& cell,
                          const CleanupCheckboxAppearance& appearance, CheckIndicatorState state = {});

// What the two checkboxes share: a click or the space bar runs toggle().
class CleanupCheckboxBase : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void toggle() = 0;
    QSize sizeHint() const override { return {22, 18}; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The per-row checkbox that puts one node on the cleanup list or takes it off, or a lock
// where the node may not be added. It follows the list and the hidden-files setting as they
// change anywhere. Tables draw the same thing through paintCleanupCheckbox in their
// delegates; this widget is for rows built of widgets.
class CleanupCheckbox : public CleanupCheckboxBase {
    Q_OBJECT

public:
    // The store and the settings must outlive the checkbox.
    CleanupCheckbox(FileNodePtr node, CleanupListStore* store, SettingsStore* settings,
                    QWidget* parent = nullptr);
    ~CleanupCheckbox() override;

    const FileNodePtr& node() const { return node_; }
    CleanupCheckboxAppearance appearance() const;
    // What a click does: flips the node's membership unless it shows the lock.
    void toggle() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void refresh();

    FileNodePtr node_;
    CleanupListStore* store_;
    SettingsStore* settings_;
    bool hovered_ = false;
};

// A checkbox standing for several rows (a table, a group, a category): checked when every
// eligible row is on the list, unchecked otherwise, faded when only some are. A click adds
// the missing eligible rows, or takes them all off when the box is full. It asks its
// provider for the rows whenever the list, the setting or the rows change.
class CleanupGroupCheckbox : public CleanupCheckboxBase {
    Q_OBJECT

public:
    using NodesProvider = std::function<std::span<const FileNodePtr>()>;

    // The store and the settings must outlive the checkbox; an empty provider stands for
    // no rows.
    CleanupGroupCheckbox(CleanupListStore* store, SettingsStore* settings, NodesProvider nodes = {},
                         QWidget* parent = nullptr);
    ~CleanupGroupCheckbox() override;

    void setNodesProvider(NodesProvider nodes);
    // Call when the rows the provider gives have changed.
    void nodesChanged();
    // Tells the box that its provider's rows change only when nodesChanged() says so. It then
    // keeps the eligible rows' ids and answers a change of the list from them, a block of
    // ids at a time, instead of going over the rows (a folder may hold a million).
    void keepRowsUntilNodesChanged();

    std::optional<bool> state() const { return state_; }
    // What a click does.
    void toggle() override;

Q_SIGNALS:
    void stateChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::span<const FileNodePtr> nodes() const;
    void takeRows();
    std::optional<bool> currentState() const;
    void refreshState();

    CleanupListStore* store_;
    SettingsStore* settings_;
    NodesProvider nodes_;
    std::optional<bool> state_ = false;
    bool keepsRows_ = false;
    // While keepsRows_: the ids of the eligible rows.
    NodeIdMap eligibleIDs_;
};

} // namespace qv
