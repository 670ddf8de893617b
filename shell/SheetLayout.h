#pragma once

#include "items/Symbols.h"
#include "shell/ShellStyle.h"

#include <QDialog>
#include <QString>

#include <optional>

class QBoxLayout;
class QWidget;

namespace qv {

// The dialog under both start-up sheets. A sheet ends only through its own buttons, whose
// actions let the host record the choice and close it: Escape and the title bar's close
// button are ignored (closing the window unasked would leave the host's flag for the sheet
// set with no sheet on screen). The host closes it with accept(), reject(), done(), hide()
// or close().
class StartupSheet : public QDialog {
    Q_OBJECT

protected:
    explicit StartupSheet(QWidget* parent);

    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

// Parts the two start-up sheets share: a large symbol on top, a centred two-line title, a
// centred explanation, and rows of a small symbol beside a wrapped text.

void addSheetSymbol(QBoxLayout* layout, Symbol symbol, Accent accent, QWidget* owner);
void addSheetTitle(QBoxLayout* layout, const QString& title, QWidget* owner);

// A row of `symbol` and `text`, both in `accent` or, without one, the text colour.
QWidget* symbolTextRow(Symbol symbol, std::optional<Accent> accent, const QString& text, QWidget* owner);

} // namespace qv
