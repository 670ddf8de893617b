#pragma once

// Reaches into the shell views for what the tests drive or read, so that none of it has to
// be part of the views' public interfaces.

#include "platform/qt/FileRevealer.h"
#include "shell/SidebarItemModel.h"
#include "shell/SidebarView.h"

#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include <memory>

namespace qv {

class ShellTestAccess {
public:
    // The sidebar.
    static QTreeView* list(SidebarView& view) { return view.list_; }
    static SidebarItemModel* items(SidebarView& view) { return view.items_; }
    static QToolButton* addButton(SidebarView& view) { return view.addButton_; }
    static void setFolderChooser(SidebarView& view, SidebarView::FolderChooser chooser) {
        view.chooseFolder_ = std::move(chooser);
    }
    static void setFolderRefusal(SidebarView& view, std::function<void(const QString&)> refuse) {
        view.refuseFolder_ = std::move(refuse);
    }
    static void setRevealer(SidebarView& view, std::unique_ptr<FileRevealer> revealer) {
        view.revealer_ = std::move(revealer);
    }
    static void populateFavoriteMenu(SidebarView& view, QMenu& menu, const ScanSource& source) {
        view.populateFavoriteMenu(menu, source);
    }
};

} // namespace qv
