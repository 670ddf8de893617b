#pragma once

namespace qv {

// Moves the calling thread to the lowest scheduling class, so that it runs only on
// processors nothing else wants. For work whose timing does not matter to anyone, such
// as tearing down a tree the window no longer shows. Does nothing where the class does
// not exist or may not be entered.
void runCurrentThreadWhenIdle();

} // namespace qv
