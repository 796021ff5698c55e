#pragma once

#include "FileDescriptor.h"
#include "InstallLayout.h"

namespace nelvo::Broker {

// The broker's whole life in the forked child: answers the companion's requests on `channel`
// (formats in ServiceWire.h) until the companion's end closes, then ends the process.
[[noreturn]] void serve(FileDescriptor channel, const InstallLayout& layout);

} // namespace nelvo::Broker
