#pragma once
// What `tourguide-pack check` looks at beyond the manifest's syntax: files, coordinates, texts
// in both languages, references between sections and the media's shapes.

#include "tools/pack/manifest.h"

namespace tg::pack {

// Adds every problem of the manifest (errors and warnings) to problems.
void checkManifest(const Manifest& manifest, Problems& problems);

}  // namespace tg::pack
