#pragma once

#include "items/Symbols.h"

#include <QString>
#include <QWidget>

#include <cstddef>
#include <cstdint>

namespace qv {

// One display-only line below the folder list: a symbol, "Title (N items)" and the total
// size. No checkbox, no selection, no menu, no click action.
class SummaryRow : public QWidget {
    Q_OBJECT

public:
    SummaryRow(Symbol symbol, QString title, QWidget* parent = nullptr);
    ~SummaryRow() override;

    void setContent(size_t count, int64_t totalBytes);
    const QString& text() const { return text_; }
    const QString& sizeText() const { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Symbol symbol_;
    QString title_;
    QString text_;
    QString size_;
};

} // namespace qv
