#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;

namespace qv {

// The thank-you row above the cleanup bar after a move to the Trash freed at least 1 GiB:
// the amount, a link to the donation page and a close button.
class ReclaimedSpaceBanner : public QWidget {
    Q_OBJECT

public:
    ReclaimedSpaceBanner(std::function<void()> onBuyMeACoffee, std::function<void()> onDismiss,
                         QWidget* parent = nullptr);
    ~ReclaimedSpaceBanner() override;

    void setBytes(int64_t bytes);
    QString text() const;

private:
    std::function<void()> onBuyMeACoffee_;
    std::function<void()> onDismiss_;
    QLabel* text_;
};

} // namespace qv
