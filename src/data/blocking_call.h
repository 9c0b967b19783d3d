// Server calls made for the window (logon, password change, commit ...) run on a thread of their
// own while the window's event loop keeps turning, so the window never freezes on the server.
#pragma once

#include <functional>

namespace tvx {

// Runs `call` off the UI thread and returns when it has ended; an exception it throws is thrown
// again here. Called from any other thread, it simply runs the call. Input to the window is held
// back meanwhile, so nothing else starts while the call is in progress.
void RunOffUiThread(const std::function<void()>& call);

}  // namespace tvx
