# The web build: WebAssembly through emscripten. The third-party libraries come from
# tools/build-wasm-deps, which builds them from Debian's source packages into a cache outside
# the clone (rebuilt only when a source version, the compiler or the flags change).

if(DEFINED ENV{TG_WASM_CACHE})
  set(default_cache "$ENV{TG_WASM_CACHE}")
elseif(DEFINED ENV{XDG_CACHE_HOME})
  set(default_cache "$ENV{XDG_CACHE_HOME}/tourguide-wasm")
else()
  set(default_cache "$ENV{HOME}/.cache/tourguide-wasm")
endif()
set(TG_WASM_CACHE "${default_cache}" CACHE PATH "Cache of the libraries built to WebAssembly")

execute_process(
  COMMAND "${PROJECT_SOURCE_DIR}/tools/build-wasm-deps" "${TG_WASM_CACHE}"
  RESULT_VARIABLE deps_status)
if(NOT deps_status EQUAL 0)
  message(FATAL_ERROR "tools/build-wasm-deps failed (${deps_status})")
endif()

# libc++ 13 has coroutines only under <experimental/coroutine>; cmake/web/include fills in
# <coroutine>. Exceptions are off by default in emscripten and must be on at both ends.
include_directories(BEFORE SYSTEM "${PROJECT_SOURCE_DIR}/cmake/web/include")
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)

add_library(PkgConfig::SQLITE3 STATIC IMPORTED)
set_target_properties(PkgConfig::SQLITE3 PROPERTIES
  IMPORTED_LOCATION "${TG_WASM_CACHE}/sqlite3/lib/libsqlite3.a"
  INTERFACE_INCLUDE_DIRECTORIES "${TG_WASM_CACHE}/sqlite3/include")

# nlohmann json is headers only: Debian's own, seen through a folder that holds nothing else
# (the host's /usr/include must stay out of a wasm build).
find_path(TG_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
  REQUIRED)
set(json_dir "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${json_dir}")
file(CREATE_LINK "${TG_NLOHMANN_INCLUDE}/nlohmann" "${json_dir}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${json_dir}")

# emscripten's optimiser needs acorn, which Debian installs under /usr/share/nodejs; a node
# other than Debian's does not look there by itself.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")

# The window app for the browser (the web-app preset): the window's libraries, built to wasm from
# Debian's sources into the same cache, and the host's header-only glm seen on its own.
option(TG_WEB_APP "Build the window app for the browser instead of the headless runner" OFF)
if(TG_WEB_APP)
  execute_process(
    COMMAND "${PROJECT_SOURCE_DIR}/tools/build-wasm-deps" --window "${TG_WASM_CACHE}"
    RESULT_VARIABLE deps_status)
  if(NOT deps_status EQUAL 0)
    message(FATAL_ERROR "tools/build-wasm-deps --window failed (${deps_status})")
  endif()
  file(REAL_PATH "${TG_WASM_CACHE}/window" window_prefix)
  set(TG_WASM_WINDOW "${window_prefix}" CACHE INTERNAL "Prefix of the window's wasm libraries")
  # One imported target per name the native build gets from pkg-config. Their .pc files would
  # drag in the threads HarfBuzz's build found, which this build has none of.
  function(tg_wasm_library name)
    set(libs "")
    foreach(lib ${ARGN})
      list(APPEND libs "${window_prefix}/lib/lib${lib}.a")
    endforeach()
    add_library(${name} INTERFACE IMPORTED)
    set_target_properties(${name} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs}"
      INTERFACE_INCLUDE_DIRECTORIES
      "${window_prefix}/include;${window_prefix}/include/SDL2;${window_prefix}/include/harfbuzz;${window_prefix}/include/freetype2")
  endfunction()
  tg_wasm_library(PkgConfig::SDL2 SDL2_ttf SDL2_image SDL2_mixer SDL2 harfbuzz freetype png16 z)
  tg_wasm_library(PkgConfig::LIBTHAI thai datrie)
  tg_wasm_library(PkgConfig::TURBOJPEG turbojpeg)
  tg_wasm_library(PkgConfig::LIBJPEG jpeg)
  # epoxy's header is a shim over OpenGL ES 3.0 (cmake/web/include/epoxy).
  add_library(PkgConfig::EPOXY INTERFACE IMPORTED)
  find_path(TG_GLM_INCLUDE glm/glm.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(CREATE_LINK "${TG_GLM_INCLUDE}/glm" "${json_dir}/glm" SYMBOLIC)
endif()
