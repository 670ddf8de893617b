#pragma once

#include "model/ScanSource.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace qv {

class ScanQuoteView;
struct Quote;

// What the detail area shows while a scan runs: the volume's free space, the pulse, the
// source's name, a Cancel button (also Escape) and a rotating quote. It shows no progress
// figures; the engines do not know the total in advance.
class ScanProgressView : public QWidget {
    Q_OBJECT

public:
    ScanProgressView(const ScanSource& source, std::function<void()> onCancel, QWidget* parent = nullptr);
    // Over given quotes, shown in the order given (for tests and the benchmark).
    ScanProgressView(const ScanSource& source, std::function<void()> onCancel, std::vector<Quote> quotes,
                     QWidget* parent = nullptr);
    ~ScanProgressView() override;

    // "120 GB free of 500 GB" for a volume whose capacities are known; empty otherwise.
    static QString capacityText(const ScanSource& source);
    // "Scanning Documents…"
    static QString scanningText(const ScanSource& source);

    ScanQuoteView* quoteView() const { return quoteView_; }

private:
    void build(const ScanSource& source, ScanQuoteView* quotes);

    std::function<void()> onCancel_;
    ScanQuoteView* quoteView_ = nullptr;
};

} // namespace qv
