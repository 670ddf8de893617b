#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace qv {

// A strong reference to an intrusively counted object. T provides retain() and
// release(); the count lives in the object, so a reference is one pointer wide and
// a million nodes carry no separate control blocks.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Takes a new strong reference to p.
    explicit Ref(T* p) : p_(p) {
        if (p_)
            p_->retain();
    }
    // Wraps a pointer that already carries one strong reference for the caller.
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    Ref(const Ref& o) : p_(o.p_) {
        if (p_)
            p_->retain();
    }
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    Ref& operator=(const Ref& o) {
        Ref(o).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& o) noexcept {
        Ref(std::move(o)).swap(*this);
        return *this;
    }
    ~Ref() {
        if (p_)
            p_->release();
    }

    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }
    void reset() { Ref().swap(*this); }
    // Gives up this reference without releasing it; the caller now owns it.
    T* leak() { return std::exchange(p_, nullptr); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.p_ == b.p_; }
    friend bool operator==(const Ref& a, const T* b) { return a.p_ == b; }
    friend bool operator==(const Ref& a, std::nullptr_t) { return a.p_ == nullptr; }

private:
    T* p_ = nullptr;
};

} // namespace qv

template <class T> struct std::hash<qv::Ref<T>> {
    size_t operator()(const qv::Ref<T>& r) const noexcept { return std::hash<T*>()(r.get()); }
};
