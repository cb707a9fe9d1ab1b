#pragma once
// Builds a scene from its JSON file. Every problem is reported as
// "FILE: OBJECT/PATH: Component.field: what is wrong"; bad data never crashes the program.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/type_library.h"
#include "engine/world.h"

namespace tg::detail {

// A field value given outside the scene file (the runner's --set), as text: JSON when it
// parses as JSON, otherwise a plain text.
struct FieldOverride {
  std::string component;
  std::string field;
  std::string value;
};

// Appends the scene's objects to the world's roots. Returns false when anything was wrong;
// the caller then discards what was built.
bool buildScene(World& world, const TypeLibrary& types, const std::filesystem::path& file,
                const std::vector<FieldOverride>& overrides, std::vector<std::string>& errors);
// The same from a scene file's text; name stands for the file in messages.
bool buildSceneText(World& world, const TypeLibrary& types, const std::string& name,
                    std::string text, const std::vector<FieldOverride>& overrides,
                    std::vector<std::string>& errors);

// The object at a path of names from the given roots ("MainCanvas/PopupRoute").
GameObject findPath(const World& world, std::span<Node* const> roots, std::string_view path);

}  // namespace tg::detail
