#include "map/BreadcrumbView.h"

#include "map/QuorvaViewModel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>
#include <utility>

namespace qv {

namespace {

// The keyboard focus on a bezel-less button: a thin ring in the selection colour.
void paintFocusRing(QPainter& p, const QRect& rect, const QPalette& palette) {
    p.save();
    p.setPen(QPen(palette.color(QPalette::Active, QPalette::Highlight), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect).adjusted(1, 1, -1, -1), 4, 4);
    p.restore();
}

constexpr int kBarHeight = 32;
constexpr int kButtonSize = 28;

enum class Glyph { house, chevronBackward, chevronForward };

// The outline of a small toolbar glyph, centred on the origin, about 13 pixels across.
QPainterPath glyphPath(Glyph glyph) {
    QPainterPath path;
    switch (glyph) {
    case Glyph::house:
        path.moveTo(-6.5, -0.5);
        path.lineTo(0, -6.5);
        path.lineTo(6.5, -0.5);
        path.moveTo(-4.5, -2.2);
        path.lineTo(-4.5, 6);
        path.lineTo(4.5, 6);
        path.lineTo(4.5, -2.2);
        path.moveTo(-1.5, 6);
        path.lineTo(-1.5, 2);
        path.lineTo(1.5, 2);
        path.lineTo(1.5, 6);
        break;
    case Glyph::chevronBackward:
        path.moveTo(2.5, -6);
        path.lineTo(-3.5, 0);
        path.lineTo(2.5, 6);
        break;
    case Glyph::chevronForward:
        path.moveTo(-2.5, -6);
        path.lineTo(3.5, 0);
        path.lineTo(-2.5, 6);
        break;
    }
    return path;
}

// A bezel-less button that draws one glyph in the text colour; dimmed while disabled
// or pressed. The whole square is its hit area.
class GlyphButton : public QAbstractButton {
public:
    GlyphButton(Glyph glyph, QWidget* parent) : QAbstractButton(parent), glyph_(glyph) {
        setFixedSize(kButtonSize, kButtonSize);
        // Reached by Tab like the crumbs; Space presses it.
        setFocusPolicy(Qt::TabFocus);
    }

    QSize sizeHint() const override { return {kButtonSize, kButtonSize}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color =
            palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
        if (!isEnabled())
            color.setAlphaF(0.3f);
        else if (isDown())
            color.setAlphaF(0.5f);
        else if (!underMouse())
            color.setAlphaF(0.8f);
        QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        if (hasFocus())
            paintFocusRing(p, rect(), palette());
        p.translate(width() / 2.0, height() / 2.0);
        p.drawPath(glyphPath(glyph_));
    }

    void enterEvent(QEnterEvent* e) override {
        QAbstractButton::enterEvent(e);
        update();
    }
    void leaveEvent(QEvent* e) override {
        QAbstractButton::leaveEvent(e);
        update();
    }

private:
    Glyph glyph_;
};

// The 1 × 20 separator between the buttons and the crumbs.
class SeparatorLine : public QWidget {
public:
    explicit SeparatorLine(QWidget* parent) : QWidget(parent) { setFixedSize(1, 20); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.15f);
        p.fillRect(rect(), color);
    }
};

// A strip that scrolls sideways without showing scroll bars; a vertical wheel turn
// scrolls it too, since most mice have no horizontal wheel.
class CrumbScrollArea : public QScrollArea {
public:
    explicit CrumbScrollArea(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
    }

protected:
    void wheelEvent(QWheelEvent* e) override {
        const QPoint delta = e->angleDelta();
        const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = horizontalScrollBar();
        bar->setValue(bar->value() - step / 2);
        e->accept();
    }
};

} // namespace

namespace breadcrumb_detail {

// One crumb: a bezel-less, one-line text button holding the node it focuses. Its text
// colour is a palette role (the text colour for the focused crumb, the accent for the
// others) looked up when it paints, so a switch between light and dark, or of the
// accent colour, reaches crumbs that already exist.
class CrumbButton : public QAbstractButton {
public:
    explicit CrumbButton(QWidget* parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("crumb"));
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void configure(FileNodePtr node, const QString& title, bool isFocused) {
        node_ = std::move(node);
        if (title != text()) {
            setText(title);
            updateGeometry();
        }
        setForegroundRole(isFocused ? QPalette::WindowText : QPalette::Highlight);
        update();
    }
    void forget() { node_.reset(); }
    const FileNodePtr& node() const { return node_; }

    QSize sizeHint() const override {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 2, fm.height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The active group's colours, so the crumbs keep their look in a window in the
        // background.
        QColor color = palette().color(QPalette::Active, foregroundRole());
        if (isDown())
            color.setAlphaF(0.6f);
        p.setPen(color);
        p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
        if (hasFocus()) {
            p.setRenderHint(QPainter::Antialiasing);
            paintFocusRing(p, rect(), palette());
        }
    }

private:
    FileNodePtr node_;
};

// The small chevron between two crumbs, sized like caption text and drawn faint.
class ChevronMark : public QWidget {
public:
    explicit ChevronMark(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("crumbChevron"));
        QFont caption = font();
        caption.setPixelSize(11);
        setFont(caption);
        setFixedSize(7, QFontMetrics(caption).height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = palette().color(QPalette::WindowText);
        color.setAlphaF(0.3f);
        p.setPen(QPen(color, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double cx = width() / 2.0, cy = height() / 2.0;
        const QPointF points[] = {{cx - 1.7, cy - 3.8}, {cx + 2.0, cy}, {cx - 1.7, cy + 3.8}};
        p.drawPolyline(points, 3);
    }
};

} // namespace breadcrumb_detail

using breadcrumb_detail::ChevronMark;
using breadcrumb_detail::CrumbButton;

BreadcrumbView::BreadcrumbView(QuorvaViewModel* viewModel, std::function<void()> onHome, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel), onHome_(std::move(onHome)) {
    setFixedHeight(kBarHeight);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto* bar = new QHBoxLayout(this);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 0, 0, 0);
    buttons->setSpacing(0);
    homeButton_ = new GlyphButton(Glyph::house, this);
    homeButton_->setObjectName(QStringLiteral("homeButton"));
    homeButton_->setToolTip(QCoreApplication::translate("BreadcrumbView", "Home — all drives"));
    backButton_ = new GlyphButton(Glyph::chevronBackward, this);
    backButton_->setObjectName(QStringLiteral("backButton"));
    backButton_->setToolTip(QCoreApplication::translate("BreadcrumbView", "Go Back"));
    forwardButton_ = new GlyphButton(Glyph::chevronForward, this);
    forwardButton_->setObjectName(QStringLiteral("forwardButton"));
    forwardButton_->setToolTip(QCoreApplication::translate("BreadcrumbView", "Go Forward"));
    for (QAbstractButton* b : {homeButton_, backButton_, forwardButton_}) {
        b->setAccessibleName(b->toolTip());
        buttons->addWidget(b, 0, Qt::AlignVCenter);
    }
    bar->addLayout(buttons);

    bar->addSpacing(2);
    bar->addWidget(new SeparatorLine(this), 0, Qt::AlignVCenter);
    bar->addSpacing(2);

    auto* strip = new CrumbScrollArea(this);
    auto* content = new QWidget(strip);
    content->setAutoFillBackground(false);
    crumbLayout_ = new QHBoxLayout(content);
    crumbLayout_->setContentsMargins(12, 6, 12, 6);
    crumbLayout_->setSpacing(4);
    crumbLayout_->addStretch(1);
    strip->setWidget(content);
    bar->addWidget(strip, 1);

    connect(homeButton_, &QAbstractButton::clicked, this, [this] {
        if (onHome_)
            onHome_();
    });
    connect(backButton_, &QAbstractButton::clicked, this, [this] { viewModel_->goBack(); });
    connect(forwardButton_, &QAbstractButton::clicked, this, [this] { viewModel_->goForward(); });

    connect(viewModel_, &QuorvaViewModel::rootNodeChanged, this, &BreadcrumbView::rebuildCrumbs);
    connect(viewModel_, &QuorvaViewModel::focusedNodeChanged, this, &BreadcrumbView::rebuildCrumbs);
    connect(viewModel_, &QuorvaViewModel::historyChanged, this, &BreadcrumbView::updateHistoryButtons);
    connect(viewModel_, &QuorvaViewModel::historyIndexChanged, this, &BreadcrumbView::updateHistoryButtons);

    rebuildCrumbs();
    updateHistoryButtons();
}

BreadcrumbView::~BreadcrumbView() = default;

QString BreadcrumbView::crumbTitle(const FileNode& node, size_t index) {
    if (index == 0 && node.name().empty()) {
        const std::string path = node.url();
        return QString::fromUtf8(path.data(), qsizetype(path.size()));
    }
    const std::string_view name = node.name();
    return QString::fromUtf8(name.data(), qsizetype(name.size()));
}

void BreadcrumbView::rebuildCrumbs() {
    const std::vector<FileNodePtr> path = viewModel_->breadcrumbPath();
    QWidget* content = crumbLayout_->parentWidget();
    // Each crumb is followed by its chevron; the trailing stretch stays last.
    while (crumbs_.size() < path.size()) {
        auto* crumb = new CrumbButton(content);
        auto* chevron = new ChevronMark(content);
        const int at = crumbLayout_->count() - 1;
        crumbLayout_->insertWidget(at, crumb, 0, Qt::AlignVCenter);
        crumbLayout_->insertWidget(at + 1, chevron, 0, Qt::AlignVCenter);
        connect(crumb, &QAbstractButton::clicked, this, [this, crumb] {
            // Copied first: focusing rebuilds the crumbs, which reconfigures this one.
            const FileNodePtr node = crumb->node();
            if (node)
                viewModel_->focus(node);
        });
        crumbs_.push_back(crumb);
        chevrons_.push_back(chevron);
    }

    const FileNodePtr& focused = viewModel_->focusedNode();
    for (size_t i = 0; i < crumbs_.size(); ++i) {
        if (i < path.size()) {
            crumbs_[i]->configure(path[i], crumbTitle(*path[i], i), path[i] == focused);
            crumbs_[i]->setVisible(true);
            chevrons_[i]->setVisible(i + 1 < path.size());
        } else {
            // Hidden crumbs let go of their nodes, so they keep no replaced tree alive.
            crumbs_[i]->forget();
            crumbs_[i]->setVisible(false);
            chevrons_[i]->setVisible(false);
        }
    }
}

void BreadcrumbView::updateHistoryButtons() {
    const int index = viewModel_->historyIndex();
    const int count = int(viewModel_->history().size());
    backButton_->setEnabled(index >= 1);
    forwardButton_->setEnabled(index < count - 1);
}

} // namespace qv
