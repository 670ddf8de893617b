/*
 * Gives the start-up sheets their closing rules and their shared parts. The dialog base turns away
 * the user's own ways of leaving, Escape and the window's close, while calls from the program
 * still end it. The free functions add a symbol or title to a layout the caller supplies, or
 * return a finished row for the caller to place.
 */
#include "shell/SheetLayout.h"

#include "shell/SymbolLabel.h"
#include "shell/ToneLabel.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>

namespace qv {

namespace {

constexpr int kSheetSymbolSize = 56;

} // namespace

StartupSheet::StartupSheet(QWidget* parent) : QDialog(parent) {
    // This is only a hint to the window system, so closeEvent() still refuses a close that arrives
    // anyway.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setModal(true);
}

void StartupSheet::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Escape with reject(), so the key is taken here before the base class sees
    // it. Other keys still get their usual handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StartupSheet::closeEvent(QCloseEvent* event) {
    // The window system's close (the title bar, a window-manager shortcut) is the user's;
    // a close() from the program is the host's and goes through.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    // The base handler, which would call reject(), is not used; accepting the event simply lets
    // the window close.
    event->accept();
}

void addSheetSymbol(QBoxLayout* layout, Symbol symbol, Accent accent, QWidget* owner) {
    layout->addWidget(new SymbolLabel(symbol, accent, kSheetSymbolSize, owner), 0, Qt::AlignHCenter);
}

void addSheetTitle(QBoxLayout* layout, const QString& title, QWidget* owner) {
    auto* label = new ToneLabel(title, TextStyle::title2, Tone::primary, owner, QFont::DemiBold);
    label->setObjectName(QStringLiteral("sheetTitle"));
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label, 0, Qt::AlignHCenter);
}

QWidget* symbolTextRow(Symbol symbol, std::optional<Accent> accent, const QString& text, QWidget* owner) {
    auto* row = new QWidget(owner);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* label = new ToneLabel(text, TextStyle::subheadline, Tone::primary, row);
    label->setWordWrap(true);
    if (accent)
        label->setAccent(*accent);
    // The symbol is as tall as one line of the label's font, so with the top alignment below it
    // sits beside the first line when the text wraps.
    const int size = QFontMetrics(label->font()).height();
    layout->addWidget(new SymbolLabel(symbol, accent, size, row), 0, Qt::AlignTop);
    layout->addWidget(label, 1);
    return row;
}

} // namespace qv
