#pragma once

#include "FileDescriptor.h"

namespace nelvo::test {

// Starts this build's nelvo-keychain the way the broker does (a sealed copy, its socket as
// descriptor 3), but from the test process, so it gets the environment the test has now.
FileDescriptor startKeychainHelperHere();

} // namespace nelvo::test
