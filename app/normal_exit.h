#pragma once
// The end of a person's window app after a normal exit (the window closed, the back key on
// the first screen).

#include <ostream>

#include "app/session.h"

namespace tg::app {

// Whether a normal exit leaves the window, its GL objects, caches and threads to the
// operating system: freeing them one by one costs more than the whole rest of the exit
// (closing the sound device alone waits for its thread). Sanitizer builds free everything, so
// their leak check still covers the window app.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kExitWithoutTeardown = false;
#else
inline constexpr bool kExitWithoutTeardown = true;
#endif

// Saves the store and flushes out, err and the C streams; then, where kExitWithoutTeardown,
// ends the process with status 0 without returning. Otherwise it returns and the caller's
// destructors free everything.
void finishNormalExit(Session& session, std::ostream& out, std::ostream& err);

}  // namespace tg::app
