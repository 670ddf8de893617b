/*
 * Turns a batch progress report into a line of text, a bar fill and the state of the cancel
 * button. setProgress sets all three from the report it is given and keeps nothing of earlier
 * ones, so a report has to carry the whole state. The button just calls back; the row shows that
 * it is stopping once a report with that flag arrives.
 */
#include "app/FileOperationProgressBar.h"

#include "app/CleanupTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace qv {

namespace {

// The bar counts in thousandths because QProgressBar takes int, which a byte total past 2 GiB
// would overflow.
constexpr int kSteps = 1000;

// For a move or copy, 1.3 GB of 5.2 GB gives 250 even while no item is finished. Without a byte
// total, items decide: 3 of 12 also gives 250.
int fill(const BatchProgress& progress) {
    const bool carriesData = progress.kind == FileBatch::Kind::move || progress.kind == FileBatch::Kind::copy;
    if (carriesData && progress.bytesTotal > 0)
        return int(std::clamp(double(progress.bytesDone) / double(progress.bytesTotal), 0.0, 1.0) * kSteps);
    // 0 of 0 would divide to NaN, which clamp lets through and the cast to int can't represent.
    if (progress.itemCount == 0)
        return 0;
    return int(std::clamp(double(progress.itemsDone) / double(progress.itemCount), 0.0, 1.0) * kSteps);
}

} // namespace

FileOperationProgressBar::FileOperationProgressBar(std::function<void()> onCancel, QWidget* parent)
    : QWidget(parent), onCancel_(std::move(onCancel)), text_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setObjectName(QStringLiteral("fileOperationProgress"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);

    text_->setObjectName(QStringLiteral("text"));
    text_->setTextFormat(Qt::PlainText);
    layout->addWidget(text_, 1);
    bar_->setObjectName(QStringLiteral("bar"));
    bar_->setRange(0, kSteps);
    bar_->setTextVisible(false);
    bar_->setFixedWidth(220);
    layout->addWidget(bar_);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (onCancel_)
            onCancel_();
    });
    layout->addWidget(cancel_);
}

FileOperationProgressBar::~FileOperationProgressBar() = default;

void FileOperationProgressBar::setProgress(const BatchProgress& progress) {
    text_->setText(progress.stopping
                       ? batchStoppingText()
                       : batchProgressText(progress.kind, progress.itemsDone, progress.itemCount,
                                           progress.bytesDone, progress.bytesTotal));
    bar_->setValue(fill(progress));
    // After a stop is under way the button can't call back a second time.
    cancel_->setEnabled(!progress.stopping);
}

QString FileOperationProgressBar::text() const {
    return text_->text();
}

int FileOperationProgressBar::value() const {
    return bar_->value();
}

} // namespace qv
