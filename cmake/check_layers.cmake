# Fails the build when a controller includes the runtime, the services or the window directly:
# controllers see only src/platform (and the shell's small contracts), which is what lets one
# controller run in the window, headless and in a unit test.
#   cmake -DSOURCE_DIR=... -P check_layers.cmake
set(problems "")
# Appends a line to `problems` for each include of FILES that names one of FOLDERS.
function(forbid_includes folders)
  set(found "${problems}")
  foreach(file ${ARGN})
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](${folders})/")
    foreach(line ${lines})
      file(RELATIVE_PATH where "${SOURCE_DIR}" "${file}")
      string(STRIP "${line}" line)
      string(APPEND found "  ${where}: ${line}\n")
    endforeach()
  endforeach()
  set(problems "${found}" PARENT_SCOPE)
endfunction()
foreach(layer shell content location viewer camera)
  file(GLOB_RECURSE files "${SOURCE_DIR}/src/${layer}/*.h" "${SOURCE_DIR}/src/${layer}/*.cpp")
  forbid_includes("engine|services|render" ${files})
endforeach()
# The province's server shares only the small pure pieces (formats/), the platform's value
# types and the services' stores with the app: never the runtime, the window or a controller.
file(GLOB_RECURSE files "${SOURCE_DIR}/server/*.h" "${SOURCE_DIR}/server/*.cpp")
forbid_includes("engine|render|shell|content|location|viewer|camera" ${files})
if(problems)
  message(FATAL_ERROR "Controllers may include only platform/ (and shell's contracts); the server only formats/, platform/ and services/:\n${problems}")
endif()
