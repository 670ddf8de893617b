#include "platform/BackgroundPriority.h"

#include <pthread.h>
#include <sched.h>

namespace qv {

void runCurrentThreadWhenIdle() {
#if defined(SCHED_IDLE)
    sched_param parameters{};
    parameters.sched_priority = 0;
    // Lowering one's own class needs no privilege; a refusal leaves the thread as it was.
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
#endif
}

} // namespace qv
