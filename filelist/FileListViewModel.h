#pragma once

#include <QObject>

namespace qv {

// The rows of the folder list. Stand-in until the folder list is built: it has no rows.
class FileListViewModel : public QObject {
    Q_OBJECT

public:
    explicit FileListViewModel(QObject* parent = nullptr);
    ~FileListViewModel() override;

    // Recomputes the rows from the current children of the folder shown last, with the
    // settings used last; the cleanup operations call it after changing the tree.
    void rebuild();

Q_SIGNALS:
    void rowsChanged();
};

} // namespace qv
