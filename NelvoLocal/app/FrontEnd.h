#pragma once

#include "Companion.h"

namespace nelvo {

class BrokerClient;

// The desktop front end lives in a program of its own, so that the headless companion never
// loads Widgets, Qt Quick or a GL driver. The plain program hands a start that wants a window over
// to it before anything else happens (no broker, no thread yet); in the desktop program this
// returns at once. It also returns, after saying why, when no display is there or the desktop
// program is not installed: the companion then runs without a window.
void handOverToDesktop(char** argv);

// Runs the companion with this program's front end and returns its exit status.
int runFrontEnd(int argc, char** argv, const CompanionOptions& options, BrokerClient& broker);

// The companion without a window, shared by both programs.
int runHeadless(int argc, char** argv, const CompanionOptions& options, BrokerClient& broker);

} // namespace nelvo
