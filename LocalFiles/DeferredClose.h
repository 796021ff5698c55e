#pragma once

#include "FileDescriptor.h"

// Closing the last reference to a large file frees its blocks and cached pages, which can take
// longer than everything else a command does (a third of a second per GiB on some hosts). Nobody
// needs to wait for that: such descriptors are closed on a thread of their own, in the order they
// were handed over.
namespace nelvo::DeferredClose {

// Takes `descriptor` and closes it soon, on another thread. Falls back to closing it at once when
// no thread can be started.
void close(FileDescriptor descriptor);

// Returns once every descriptor handed over before the call has been closed.
void settle();

} // namespace nelvo::DeferredClose
