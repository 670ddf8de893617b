#pragma once

#include <QDialog>

#include <functional>

namespace qv {

// "Some items couldn't be processed": one line per failed item, as plain text. A long list
// (an operation on thousands of items can fail for every one) stays in a scrolling box, so
// the alert never grows past the screen.
class OperationErrorAlert : public QDialog {
    Q_OBJECT

public:
    static constexpr int kLinesShownWithoutScrolling = 8;

    OperationErrorAlert(const QString& message, std::function<void()> onOK, QWidget* parent = nullptr);
    ~OperationErrorAlert() override;

    static QString title() { return tr("Some items couldn't be processed"); }

    void done(int result) override;

private:
    std::function<void()> onOK_;
};

} // namespace qv
