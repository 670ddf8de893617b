#include "items/FilePreviewView.h"

#include "items/PlainTextLabels.h"
#include "items/RowPresentation.h"
#include "items/RowStyle.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QThreadPool>
#include <QVBoxLayout>

namespace qv {

// A picture scaled down to fit, centred, never scaled up.
class ScaledImageView : public QWidget {
public:
    using QWidget::QWidget;
    void setImage(QImage image) {
        image_ = std::move(image);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (image_.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF bounds = QRectF(rect()).adjusted(8, 8, -8, -8);
        QSizeF size = image_.deviceIndependentSize();
        if (size.width() > bounds.width() || size.height() > bounds.height())
            size = size.scaled(bounds.size(), Qt::KeepAspectRatio);
        const QRectF target(bounds.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, image_);
    }

private:
    QImage image_;
};

void FilePreviewView::runOnPreviewThreads(std::function<void()> job) {
    // Made once and never destroyed: a thread stuck in a hung file system must not be
    // waited for when the program ends. Two threads keep a hung file from stopping every
    // preview, and stale loads stop at once, so the queue stays short.
    static QThreadPool* const pool = [] {
        auto* threads = new QThreadPool;
        threads->setMaxThreadCount(2);
        return threads;
    }();
    pool->start(std::move(job));
}

FilePreviewView::FilePreviewView(QWidget* parent)
    : QWidget(parent), loader_([](const std::string& path, std::stop_token stop) {
          return loadPreviewContent(path, {}, std::move(stop));
      }),
      executor_(&FilePreviewView::runOnPreviewThreads), pages_(new QStackedLayout(this)) {
    placeholder_ = new QWidget(this);
    auto* column = new QVBoxLayout(placeholder_);
    column->addStretch(1);
    placeholderIcon_ = new QLabel(placeholder_);
    placeholderIcon_->setAlignment(Qt::AlignCenter);
    column->addWidget(placeholderIcon_);
    placeholderName_ = new ClampedTextLabel(2, placeholder_);
    column->addWidget(placeholderName_, 0, Qt::AlignHCenter);
    placeholderFacts_ = new QLabel(placeholder_);
    placeholderFacts_->setTextFormat(Qt::PlainText);
    placeholderFacts_->setAlignment(Qt::AlignCenter);
    // A role, not a colour of its own: it follows a switch between light and dark.
    placeholderFacts_->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(placeholderFacts_);
    column->addStretch(1);
    pages_->addWidget(placeholder_);

    image_ = new ScaledImageView(this);
    pages_->addWidget(image_);

    text_ = new QPlainTextEdit(this);
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text_->document()->setDocumentMargin(8);
    pages_->addWidget(text_);
}

FilePreviewView::~FilePreviewView() {
    loadStop_.request_stop();
}

void FilePreviewView::setNode(const FileNodePtr& node) {
    if (node == node_)
        return;
    node_ = node;
    loadStop_.request_stop();
    loadStop_ = std::stop_source();
    image_->setImage({});
    text_->clear();
    showPlaceholder();
    if (!node_ || node_->isDirectory() || node_->cloudStatus() == CloudStatus::cloudPlaceholder)
        return;
    // The path is built here, on the GUI thread that owns the tree; the job gets bytes only.
    const std::string path = node_->url();
    QPointer<FilePreviewView> self(this);
    Loader loader = loader_;
    executor_([self, path, loader, stop = loadStop_.get_token()] {
        PreviewContent content = loader(path, stop);
        if (stop.stop_requested())
            return;
        // A newer node may come before this call does: setNode() has then stopped the token.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, stop, content = std::move(content)]() mutable {
                if (self && !stop.stop_requested())
                    self->show(std::move(content));
            },
            Qt::QueuedConnection);
    });
}

void FilePreviewView::showPlaceholder() {
    shownKind_ = PreviewContent::Kind::none;
    pages_->setCurrentWidget(placeholder_);
    if (!node_) {
        placeholderIcon_->clear();
        placeholderName_->setText({});
        placeholderFacts_->clear();
        return;
    }
    placeholderIcon_->setPixmap(icon(*node_).pixmap(64, 64));
    placeholderName_->setText(displayName(*node_));
    placeholderFacts_->setText(kindText(*node_) + QStringLiteral(" \u2014 ") + allocatedSizeText(*node_));
}

void FilePreviewView::show(PreviewContent content) {
    switch (content.kind) {
    case PreviewContent::Kind::none:
        return;
    case PreviewContent::Kind::image:
        image_->setImage(std::move(content.image));
        pages_->setCurrentWidget(image_);
        break;
    case PreviewContent::Kind::text:
        text_->setPlainText(content.isTruncated ? content.text + QStringLiteral("\n\u2026") : content.text);
        pages_->setCurrentWidget(text_);
        break;
    }
    shownKind_ = content.kind;
}

} // namespace qv
