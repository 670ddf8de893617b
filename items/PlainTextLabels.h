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

// Directional formatting characters: the marks (U+061C, U+200E, U+200F), the embeddings and
// overrides (U+202A to U+202E) and the isolates (U+2066 to U+2069).
bool isBidiControl(QChar c);

// A name (or any text from outside) placed among other text in its own directional isolate
// (U+2068 first strong isolate ... U+2069 pop): a right-to-left override or embedding in it
// then turns neither the text after it nor the name's surroundings around. Text without a
// right-to-left letter or a directional control is returned as it is.
QString isolatedText(const QString& text);
// A path with each "/"-separated component isolated on its own, so that an override in one
// folder's name reaches no other part of the path.
QString isolatedPath(const QString& path);

// The text with every directional control replaced by a visible mark such as "⟨U+202E⟩", for
// the places where the user decides what happens to an item (the Trash confirmation, the
// item's properties): a name like "report\u202Etxt.exe" shows what it really holds instead
// of disguising itself as "reportexe.txt".
QString withVisibleBidiControls(const QString& text);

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
