# Fails the build when a file of a layer includes from one its own may not see. Dependencies
# point downwards only: the controllers see platform/ (and the shell's small contracts), which is
# what lets one controller run in the window, headless and in a unit test; the runtime, the
# services and the window see what they implement or build on.
#   cmake -DSOURCE_DIR=... -P check_layers.cmake
#
# Every #include is resolved as the compiler would find it (beside the including file, then
# under src/, then under the checkout), so "../engine/world.h", <engine/world.h> and
# "app/session.h" count alike; a computed include (a macro) cannot be checked and is refused.

# Each layer (a folder of the checkout) and what it may include besides its own folder: a
# folder, or one file. formats/ holds small pure pieces (point lists, percent coding, sound
# clips' headers) that the app, the pack tool and the province's server share.
set(may_src/platform "")
set(may_src/formats src/platform)
set(may_src/engine src/platform)
set(may_src/services src/formats src/platform)
set(may_src/render src/engine src/formats src/platform)
set(may_src/shell src/formats src/platform)
# The shell's small contracts: what the menu and its controllers need of each other, the popup
# slide they share, the language, the stored keys and the scene names.
set(controller_may src/formats src/platform src/shell/menu_contracts.h src/shell/popup_slide.h
                   src/shell/language.h src/shell/stored_keys.h src/shell/scene_names.h)
foreach(controller content location viewer camera)
  set(may_src/${controller} ${controller_may})
endforeach()
# The pack tool and the province's server use the pure pieces, the platform's value types and
# the services' stores, never the runtime, the window or the controllers.
set(may_tools/pack src/formats src/platform src/services)
set(may_server src/formats src/platform src/services)
set(layers src/platform src/formats src/engine src/services src/render src/shell src/content
           src/location src/viewer src/camera tools/pack server)

file(REAL_PATH "${SOURCE_DIR}" root)
set(problems "")
foreach(layer ${layers})
  file(GLOB_RECURSE files "${root}/${layer}/*")
  foreach(file ${files})
    if(NOT file MATCHES "[.](h|hpp|cpp|cc|inc)$")
      continue()
    endif()
    get_filename_component(dir "${file}" DIRECTORY)
    file(RELATIVE_PATH where "${root}" "${file}")
    file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      # (A semicolon splits a line in two; the part after it is no include.)
      if(NOT line MATCHES "^#[ \t]*include")
        continue()
      endif()
      if(NOT line MATCHES "^#[ \t]*include(_next)?[ \t]*([<\"])([^>\"]+)[>\"]")
        string(APPEND problems "  ${where}: ${line} (an include the check cannot follow)\n")
        continue()
      endif()
      set(name "${CMAKE_MATCH_3}")
      set(candidates "${root}/src/${name}" "${root}/${name}")
      if(CMAKE_MATCH_2 STREQUAL "\"")
        list(PREPEND candidates "${dir}/${name}")
      endif()
      cmake_path(IS_ABSOLUTE name absolute)
      if(absolute)
        set(candidates "${name}")
      endif()
      set(target "")
      foreach(candidate ${candidates})
        cmake_path(NORMAL_PATH candidate)
        if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
          file(REAL_PATH "${candidate}" target)
          break()
        endif()
      endforeach()
      # System and library headers.
      if(NOT target)
        continue()
      endif()
      cmake_path(IS_PREFIX root "${target}" inside)
      if(NOT inside)
        continue()
      endif()
      file(RELATIVE_PATH seen "${root}" "${target}")
      set(ok FALSE)
      foreach(allowed ${layer} ${may_${layer}})
        if(seen STREQUAL allowed OR seen MATCHES "^${allowed}/")
          set(ok TRUE)
        endif()
      endforeach()
      if(NOT ok)
        string(JOIN ", " sees ${layer} ${may_${layer}})
        string(APPEND problems "  ${where}: ${line} (${layer}/ may include only ${sees})\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(problems)
  message(FATAL_ERROR "Includes across the layers:\n${problems}")
endif()
