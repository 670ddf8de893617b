#pragma once

namespace qv {

// The C library serves a block at or above its mapping threshold with a mapping of its
// own, and by default raises that threshold to the size of every such block freed (up
// to 32 MiB), and with it the free space a heap keeps rather than hands back. After a
// scan has freed a few large listings, the big short-lived buffers of every later scan
// come from the worker threads' heaps, which keep tens of megabytes each for good and
// more with every rescan. Fixing the thresholds stops that drift; a process that rescans
// large trees calls this once, early. Safe to call again.
void pinHeapThresholds();

} // namespace qv
