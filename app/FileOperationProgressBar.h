#pragma once

#include "app/CleanupOperations.h"

#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace qv {

// The row above the cleanup bar while a file operation runs longer than a moment: what it
// is doing ("Moving 3 of 12 items… 1.4 GB of 5.2 GB"), a progress bar and Cancel. The rest
// of the window stays usable to look around; what would change the trees waits.
class FileOperationProgressBar : public QWidget {
    Q_OBJECT

public:
    explicit FileOperationProgressBar(std::function<void()> onCancel, QWidget* parent = nullptr);
    ~FileOperationProgressBar() override;

    void setProgress(const BatchProgress& progress);
    QString text() const;
    // The bar's fill, 0 to 1000: bytes for a move or copy, items otherwise.
    int value() const;

private:
    std::function<void()> onCancel_;
    QLabel* text_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};

} // namespace qv
