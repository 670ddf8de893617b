#pragma once

#include "model/core/FileNode.h"

#include <QDialog>

#include <functional>
#include <vector>

class QTreeView;

namespace qv {

// The confirmation before a move to the Trash or to another folder: what will happen, how
// much space comes back (or how much data moves), and every item with its size. It keeps no
// state; both buttons call back and the host closes it.
class DeletionConfirmationView : public QDialog {
    Q_OBJECT

public:
    struct Content {
        QString title;
        QString subtitle;
        QString confirmLabel;
        std::vector<FileNodePtr> items;
        std::function<QString(const FileNode&)> sizeLabel;
        // The size column's heading, which says which size the rows show (the space on disk
        // or the data carried); none hides the headings.
        QString sizeHeading;
        // A size cell's tool tip, empty for none.
        std::function<QString(const FileNode&)> sizeToolTip;
    };

    DeletionConfirmationView(Content content, std::function<void()> onConfirm, std::function<void()> onCancel,
                             QWidget* parent = nullptr);
    ~DeletionConfirmationView() override;

    QTreeView* itemList() const { return list_; }

    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> onConfirm_;
    std::function<void()> onCancel_;
    QTreeView* list_;
};

} // namespace qv
