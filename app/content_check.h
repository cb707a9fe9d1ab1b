#pragma once
// The content checker (--check-content): every scene file built and inspected, every picture
// and text it names looked for, every declared picture decoded.

#include <iosfwd>

#include "app/options.h"
#include "app/session.h"

namespace tg::app {

// Loads every scene file and asset; prints one line per problem; 1 when any was found.
int checkContent(const Options& options, const SessionConfig& session, std::ostream& out);

}  // namespace tg::app
