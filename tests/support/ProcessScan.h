#pragma once

#include <string>

namespace nelvo::test_support {

// A sleep duration no other process on the machine uses, to find a command's processes by.
std::string uniqueSleep(int seconds);

// Processes, zombies left out, whose command line holds `marker`.
int livingProcessesWith(const std::string& marker);

} // namespace nelvo::test_support
