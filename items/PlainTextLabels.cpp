/*
 * Wraps, measures and paints names and paths as plain text, and makes directional characters in
 * them harmless to their surroundings or visible. wrapLines() is behind the line counts that give
 * both widgets their height, and behind the lines the label draws, so measuring and drawing agree;
 * only a one-line label elided elsewhere than at its end bypasses it when drawing. The label
 * stores no lines and works them out from its current width at each paint, while the text view
 * fixes its own height again after setText() and each resize.
 */
#include "items/PlainTextLabels.h"

#include "items/RowPresentation.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace qv {

namespace {

// The wrapped lines of `text` as (start, length) pairs.
std::vector<std::pair<int, int>> wrapLines(const QString& text, const QFont& font, int width) {
    std::vector<std::pair<int, int>> lines;
    // No text gives no lines; callers that need a height raise the count to 1 themselves.
    if (text.isEmpty())
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the next createLine(), which starts where this line ends.
        // Callers can pass zero or less, as shownLineCount() does for a very narrow viewport,
        // hence the floor of 1.
        line.setLineWidth(std::max(width, 1));
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return lines;
}

} // namespace

bool isBidiControl(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
           (u >= 0x2066 && u <= 0x2069);
}

namespace {

bool needsIsolation(const QString& text) {
    for (const QChar c : text) {
        if (isBidiControl(c))
            return true;
        const QChar::Direction direction = c.direction();
        if (direction == QChar::DirR || direction == QChar::DirAL)
            return true;
    }
    return false;
}

} // namespace

QString isolatedText(const QString& text) {
    if (!needsIsolation(text))
        return text;
    // The result is two characters longer than the name, so it is for display and not for
    // comparing or opening files.
    return QChar(0x2068) + text + QChar(0x2069);
}

QString isolatedPath(const QString& path) {
    if (!needsIsolation(path))
        return path;
    // The slashes stay outside the isolates. A leading slash gives an empty first part, which
    // isolatedText() returns unchanged, so join() puts the slash back.
    QStringList parts = path.split(u'/');
    for (QString& part : parts)
        part = isolatedText(part);
    return parts.join(u'/');
}

QString withVisibleBidiControls(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        // Padded to four hexadecimal digits: 0x061C becomes "61c", then "061c", and toUpper()
        // makes it "061C".
        if (isBidiControl(c))
            shown += QStringLiteral("\u27E8U+%1\u27E9").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
        else
            shown += c;
    }
    return shown;
}

int wrappedLineCount(const QString& text, const QFont& font, int width) {
    return int(wrapLines(text, font, width).size());
}

ClampedTextLabel::ClampedTextLabel(int maximumLineCount, QWidget* parent)
    : QWidget(parent), maximumLineCount_(std::max(maximumLineCount, 1)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ClampedTextLabel::~ClampedTextLabel() = default;

void ClampedTextLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    setToolTip(plainToolTip(text_));
    updateGeometry();
    update();
}

void ClampedTextLabel::setTextColor(const QColor& color) {
    textColor_ = color;
    update();
}

// Only a one-line label heeds the mode; linesFor() always cuts longer ones at the end. The height
// does not depend on it, so a repaint is enough.
void ClampedTextLabel::setElideMode(Qt::TextElideMode mode) {
    elideMode_ = mode;
    update();
}

QStringList ClampedTextLabel::linesFor(int width) const {
    const QFontMetrics metrics(font());
    // Cutting at the start or middle needs the whole text, of which wrapping would leave only the
    // first line.
    if (maximumLineCount_ == 1 && elideMode_ != Qt::ElideRight)
        return {metrics.elidedText(text_, elideMode_, width)};
    const auto lines = wrapLines(text_, font(), width);
    QStringList result;
    for (size_t i = 0; i < lines.size() && int(i) < maximumLineCount_; ++i) {
        // True only when lines remain beyond the limit. With a limit of 2, three wrapped lines
        // elide the second, while exactly two are both drawn whole.
        const bool isLastShown = int(i) == maximumLineCount_ - 1 && i + 1 < lines.size();
        if (isLastShown)
            result << metrics.elidedText(text_.mid(lines[i].first), Qt::ElideRight, width);
        else
            result << text_.mid(lines[i].first, lines[i].second);
    }
    return result;
}

QStringList ClampedTextLabel::visibleLines() const {
    return linesFor(width());
}

QSize ClampedTextLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int natural = metrics.horizontalAdvance(text_) + 2;
    const int width = std::min(natural, 360);
    return {width, heightForWidth(width)};
}

QSize ClampedTextLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {std::min(metrics.horizontalAdvance(text_) + 2, metrics.averageCharWidth() * 4), metrics.height()};
}

int ClampedTextLabel::heightForWidth(int width) const {
    const QFontMetrics metrics(font());
    // With a limit of 2, an empty text counts as 1 line, so the label keeps its height, and five
    // wrapped lines count as 2.
    const int lines = std::clamp(wrappedLineCount(text_, font(), width), 1, maximumLineCount_);
    return lines * metrics.lineSpacing();
}

void ClampedTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(textColor_.isValid() ? textColor_ : palette().color(foregroundRole()));
    const QFontMetrics metrics(font());
    // drawText() takes the baseline, so the first line starts one ascent below the top edge.
    int y = metrics.ascent();
    for (const QString& line : visibleLines()) {
        // drawText with a point lays the text out as given: no markup, no mnemonics.
        painter.drawText(QPointF(0, y), line);
        y += metrics.lineSpacing();
    }
}

void ClampedTextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

SelectableTextView::SelectableTextView(int maximumLineCount, QWidget* parent)
    : QPlainTextEdit(parent), maximumLineCount_(std::max(maximumLineCount, 1)) {
    setReadOnly(true);
    // Set after setReadOnly(), which chooses interaction flags of its own.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The same wrap mode as in wrapLines(), and no document margin below, so that the height
    // computed in fitHeight() matches what the editor lays out.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setBackgroundVisible(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; }"));
    document()->setDocumentMargin(0);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fitHeight();
}

SelectableTextView::~SelectableTextView() = default;

void SelectableTextView::setText(const QString& text) {
    setPlainText(text);
    fitHeight();
}

int SelectableTextView::shownLineCount() const {
    // Measures slightly narrower than the viewport, so a borderline text gets a spare line rather
    // than a hidden one.
    const int width = viewport()->width() - 2;
    return std::clamp(wrappedLineCount(toPlainText(), font(), width), 1, maximumLineCount_);
}

QSize SelectableTextView::sizeHint() const {
    return {200, height()};
}

QSize SelectableTextView::minimumSizeHint() const {
    return {60, height()};
}

void SelectableTextView::resizeEvent(QResizeEvent* event) {
    QPlainTextEdit::resizeEvent(event);
    fitHeight();
}

void SelectableTextView::fitHeight() {
    const QFontMetrics metrics(font());
    const int height = shownLineCount() * metrics.lineSpacing() + 4;
    // Setting the height causes another resizeEvent(), which comes back here. The count depends on
    // the width alone, and no scroll bar ever appears to change that, so the second pass finds the
    // height unchanged and stops. With a limit of 4 and a line spacing of 16, seven wrapped lines
    // give 4 * 16 + 4 = 68 pixels.
    if (height != this->height())
        setFixedHeight(height);
}

} // namespace qv
