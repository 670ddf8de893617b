#pragma once

#include <atomic>
#include <exception>
#include <memory>

namespace qv {

// Cooperative cancellation: the owner of a scan cancels the token, and the scan tests
// it per directory and per entry.
class CancellationToken {
public:
    CancellationToken() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
    void cancel() const { flag_->store(true, std::memory_order_release); }
    bool isCancelled() const { return flag_->load(std::memory_order_acquire); }
    // Whether both are copies of one token.
    bool sameAs(const CancellationToken& other) const { return flag_ == other.flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_;
};

// Thrown out of a scan that was cancelled; a cancelled scan reports nothing else.
struct ScanCancelled : std::exception {
    const char* what() const noexcept override { return "scan cancelled"; }
};

} // namespace qv
