#pragma once

namespace nelvo::ProcessTree {

// Makes this process the reaper of every orphan among its descendants, so a background process the
// command left behind stays reachable here instead of moving to init.
void adoptOrphans();

// Sends SIGKILL to every child and to the process group each child leads (a command's processes
// cannot leave their group), then waits, at most about two seconds, until none is left running.
void killAll();

} // namespace nelvo::ProcessTree
