// Input events between the processes: this process's input told to every
// peer, and a peer's input generated here under the peer's name.
#pragma once

namespace kx_remote {

// Broadcast off, rebroadcast allowed, the omitted source read again.
void reset_events();

}  // namespace kx_remote
