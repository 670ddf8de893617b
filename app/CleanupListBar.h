#pragma once

#include "app/CleanupTotals.h"

#include <QFrame>

#include <functional>

class QLabel;
class QPushButton;

namespace qv {

class CleanupListStore;

// The strip at the bottom of the detail area: how many items are on the cleanup list, what
// they add up to per destination, and the five actions. It follows the list and keeps no
// state of its own; it catches up with the list once per event-loop turn. The keys of Move to Trash and Clear
// Selection are bound by the window (see ShortcutRouter), not here.
class CleanupListBar : public QFrame {
    Q_OBJECT

public:
    struct Callbacks {
        std::function<void()> onMoveToTrash;
        // Empty: the system keeps nothing in the cloud, and Remove Download is not shown.
        std::function<void()> onRemoveDownload;
        std::function<void()> onMoveTo;
        std::function<void()> onCopyTo;
    };

    // The store must outlive the bar.
    CleanupListBar(CleanupListStore* store, Callbacks callbacks, QWidget* parent = nullptr);
    ~CleanupListBar() override;

    // "Clear Selection": empties the list.
    void clearSelection();
    const CleanupTotals& totals() const { return totals_; }

private:
    void refresh();

    CleanupListStore* store_;
    Callbacks callbacks_;
    CleanupTotals totals_;
    bool refreshPending_ = false;
    QLabel* status_;
    struct Total {
        QWidget* box;
        QLabel* value;
    };
    Total toTrash_{};
    Total toFree_{};
    Total toMove_{};
    QPushButton* copy_;
    QPushButton* move_;
    QPushButton* removeDownload_;
    QPushButton* trash_;
    QPushButton* clear_;
};

} // namespace qv
