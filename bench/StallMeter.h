#pragma once

// The longest time the GUI thread could not answer: the largest gap between two ticks of
// a 1 ms timer while it runs.

#include "BenchTiming.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace qv::bench {

class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        worst_ = 0;
        last_ = Clock::now();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return worst_;
    }

private:
    void tick() {
        worst_ = std::max(worst_, msSince(last_));
        last_ = Clock::now();
    }
    QTimer timer_;
    Clock::time_point last_;
    double worst_ = 0;
};

} // namespace qv::bench
