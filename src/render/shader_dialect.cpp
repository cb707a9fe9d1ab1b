#include "render/shader_dialect.h"

namespace tg::render {

ShaderDialect dialectOf(const char* shadingLanguageVersion) {
  if (shadingLanguageVersion == nullptr) return ShaderDialect::Desktop330;
  // "OpenGL ES GLSL ES 3.00 ..." on ES contexts, "WebGL GLSL ES 3.00 ..." in browsers.
  return std::string_view(shadingLanguageVersion).find("GLSL ES") != std::string_view::npos
             ? ShaderDialect::Es300
             : ShaderDialect::Desktop330;
}

std::string shaderSource(std::string_view source, ShaderDialect dialect) {
  constexpr std::string_view kDesktop = "#version 330 core";
  if (dialect == ShaderDialect::Desktop330 || source.substr(0, kDesktop.size()) != kDesktop) {
    // Anything else is passed on as written, for the compiler's log to name.
    return std::string(source);
  }
  std::string out = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  std::string_view rest = source.substr(kDesktop.size());
  // The rest of the version line (spaces, a comment) ends with its newline.
  const auto eol = rest.find('\n');
  out += eol == std::string_view::npos ? std::string_view{} : rest.substr(eol + 1);
  return out;
}

}  // namespace tg::render
