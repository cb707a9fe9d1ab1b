// The shaders' ES form: the version line replaced, precisions right after it, the body as it
// was; desktop contexts and unexpected sources untouched.

#include "render/shader_dialect.h"

#include <gtest/gtest.h>

namespace {

using tg::render::ShaderDialect;

TEST(ShaderDialect, TellsEsContextsByTheirShadingLanguage) {
  const struct {
    const char* version;
    ShaderDialect dialect;
  } cases[] = {
      {"4.50", ShaderDialect::Desktop330},
      {"3.30 NVIDIA via Cg compiler", ShaderDialect::Desktop330},
      {"OpenGL ES GLSL ES 3.20", ShaderDialect::Es300},
      {"WebGL GLSL ES 3.00 (OpenGL ES GLSL ES 3.0 Chromium)", ShaderDialect::Es300},
      {nullptr, ShaderDialect::Desktop330},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tg::render::dialectOf(c.version), c.dialect) << (c.version ? c.version : "null");
  }
}

TEST(ShaderDialect, WritesTheEsVersionWithPrecisionsBeforeTheBody) {
  const char* body = "in vec2 vUv;\nout vec4 o;\nvoid main() { o = vec4(vUv, 0.0, 1.0); }\n";
  const std::string desktop = std::string("#version 330 core\n") + body;
  const std::string es = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
  EXPECT_EQ(tg::render::shaderSource(desktop, ShaderDialect::Es300), es + body);
  EXPECT_EQ(tg::render::shaderSource("#version 330 core // ui\n" + std::string(body),
                                     ShaderDialect::Es300),
            es + body);
  EXPECT_EQ(tg::render::shaderSource(desktop, ShaderDialect::Desktop330), desktop);
  // Not ours to rewrite: passed on, for the compiler's log.
  EXPECT_EQ(tg::render::shaderSource("#version 450\nvoid main() {}\n", ShaderDialect::Es300),
            "#version 450\nvoid main() {}\n");
}

}  // namespace
