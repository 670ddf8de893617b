/*
 * Makes one top-level window on the first request and reuses it for later ones, swapping the node
 * in its view and its title.
 */
#include "panels/SharedPreviewPanel.h"

#include "items/FilePreviewView.h"
#include "items/RowPresentation.h"

#include <QVBoxLayout>
#include <QWidget>

namespace qv {

SharedPreviewPanel& SharedPreviewPanel::shared() {
    // Never destroyed: the window may outlive every panel, and it must not be destroyed
    // after the application object.
    static SharedPreviewPanel* panel = new SharedPreviewPanel;
    return *panel;
}

void SharedPreviewPanel::preview(const FileNodePtr& node) {
    item_ = node;
    if (!node)
        return;
    if (!window_) {
        window_ = new QWidget(nullptr, Qt::Window);
        window_->setObjectName(QStringLiteral("sharedPreviewPanel"));
        // Qt leaves this window out when it decides whether the last window has closed, so an open
        // preview cannot keep the application running.
        window_->setAttribute(Qt::WA_QuitOnClose, false);
        auto* layout = new QVBoxLayout(window_);
        layout->setContentsMargins(0, 0, 0, 0);
        view_ = new FilePreviewView(window_);
        layout->addWidget(view_);
        window_->resize(720, 540);
    }
    view_->setNode(node);
    window_->setWindowTitle(displayName(*node));
    // A window already on screen keeps its place; one that was hidden is brought forward.
    if (window_->isVisible())
        return;
    window_->show();
    window_->raise();
    window_->activateWindow();
}

} // namespace qv
