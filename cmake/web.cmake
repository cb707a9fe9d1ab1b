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
