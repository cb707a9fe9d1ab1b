#pragma once
// The renderer's shaders are written once, in GLSL 3.30 core; an OpenGL ES 3.0 context (WebGL2
// in a browser) takes them as GLSL ES 3.00, which needs its own version line and default
// precisions (ES fragment shaders have none for floats).

#include <string>
#include <string_view>

namespace tg::render {

enum class ShaderDialect { Desktop330, Es300 };

// The dialect of a context from its GL_SHADING_LANGUAGE_VERSION text (null: desktop).
ShaderDialect dialectOf(const char* shadingLanguageVersion);

// The source as the dialect takes it: unchanged for desktop contexts; for ES, the
// "#version 330 core" line becomes "#version 300 es" followed by highp precisions.
std::string shaderSource(std::string_view source, ShaderDialect dialect);

}  // namespace tg::render
