#pragma once

#include <QUuid>
#include <QWidget>

#include <functional>

class QListWidget;

namespace qv {

class SidebarViewModel;

// The sources sidebar. Stand-in until it is built: one row per source; a click selects it
// one event-loop turn later.
class SidebarView : public QWidget {
    Q_OBJECT

public:
    // `onRescan` is a favourite row's "Rescan" menu item. The model must outlive the view.
    SidebarView(SidebarViewModel* viewModel, std::function<void(const QUuid&)> onRescan,
                QWidget* parent = nullptr);
    ~SidebarView() override;

private:
    void rebuild();
    void syncSelection();

    SidebarViewModel* viewModel_;
    std::function<void(const QUuid&)> onRescan_;
    QListWidget* list_;
};

} // namespace qv
