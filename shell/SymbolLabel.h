#pragma once

#include "items/Symbols.h"
#include "shell/ShellStyle.h"

#include <QLabel>

#include <optional>

namespace qv {

// A label showing one of the shell's symbols at a fixed size, in an accent colour or, without
// one, in the text colour; it draws the symbol again when the palette changes.
class SymbolLabel : public QLabel {
    Q_OBJECT

public:
    SymbolLabel(Symbol symbol, std::optional<Accent> accent, int size, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();

    Symbol symbol_;
    std::optional<Accent> accent_;
    int size_;
};

} // namespace qv
