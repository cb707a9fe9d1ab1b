#include "app/normal_exit.h"

#include <cstdio>
#include <cstdlib>

namespace tg::app {

void finishNormalExit(Session& session, std::ostream& out, std::ostream& err) {
  // What must outlive the process is written first: the store (committed and synced) and every
  // line of output. The survey outbox and the tile cache commit each change as it is made.
  session.exitNormally();
  out.flush();
  err.flush();
  std::fflush(nullptr);
  if (kExitWithoutTeardown) std::_Exit(0);
}

}  // namespace tg::app
