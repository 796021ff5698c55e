#pragma once

namespace nelvo::CommandService {

// Serves the one request that arrives on `socket`: reads it, carries it out in the folder its
// bookmark leads to, answers once and returns the exit status. If the peer closes the socket (or
// the command's deadline passes) first, the command and everything it started are killed at once;
// a closed peer ends the process on the spot, so nothing of the command happens afterwards.
int serve(int socket);

} // namespace nelvo::CommandService
