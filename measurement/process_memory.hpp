#pragma once
// Memory a measuring process frees stays with it. glibc maps each large
// array afresh and returns it to the system when freed, and when it stops
// doing so depends on what the process allocated before (its thresholds rise
// with the sizes it has seen). A key generation measured after smaller keys
// then paid a page fault per 4 KiB of its arrays at every run (UOV (68, 44):
// 3.1M ticks instead of 1.3M), and the same operation measured differently
// by the order of a run's configurations. Call once, at the start of main.
namespace mqkit {

void keep_freed_memory();

}  // namespace mqkit
