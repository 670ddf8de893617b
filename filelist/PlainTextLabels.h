#pragma once

// Two small text widgets for names and paths, which are long, rarely have spaces and must
// never be read as markup: both take plain text only and wrap anywhere when a word does
// not fit.

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

namespace qv {

// How many lines `text` takes in `width` pixels, wrapped at word boundaries or anywhere.
int wrappedLineCount(const QString& text, const QFont& font, int width);

// Text drawn on at most `maximumLineCount` lines, the last one elided when more is left.
class ClampedTextLabel : public QWidget {
    Q_OBJECT

public:
    explicit ClampedTextLabel(int maximumLineCount = 1, QWidget* parent = nullptr);
    ~ClampedTextLabel() override;

    void setText(const QString& text);
    const QString& text() const { return text_; }
    int maximumLineCount() const { return maximumLineCount_; }
    // The lines as drawn at the current width (the last one possibly elided).
    QStringList visibleLines() const;

    void setTextColor(const QColor& color);
    // Where a one-line label cuts a text too long for it (the end by default; the middle
    // suits a path, whose last component matters most).
    void setElideMode(Qt::TextElideMode mode);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QStringList linesFor(int width) const;

    QString text_;
    int maximumLineCount_;
    QColor textColor_;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

// Read-only text the user can select and copy, as tall as its wrapped lines up to
// `maximumLineCount` (the rest scrolls).
class SelectableTextView : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit SelectableTextView(int maximumLineCount = 4, QWidget* parent = nullptr);
    ~SelectableTextView() override;

    void setText(const QString& text);
    QString text() const { return toPlainText(); }
    int maximumLineCount() const { return maximumLineCount_; }
    // The number of lines shown at the current width.
    int shownLineCount() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();

    int maximumLineCount_;
};

} // namespace qv
