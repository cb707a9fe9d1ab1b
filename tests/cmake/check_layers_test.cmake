# Runs the layer check on a small tree of one include per file and checks that it fails and
# names exactly the files whose include crosses a layer.
#   cmake -DCHECK=cmake/check_layers.cmake -DWORK_DIR=DIR -P check_layers_test.cmake

# file | include line | whether the check must refuse it
set(cases
  "src/shell/engine.cpp|#include \"engine/world.h\"|refused"
  "src/content/climbs.cpp|#include \"../engine/world.h\"|refused"
  "src/location/deep/climbs.cpp|#include \"../../engine/world.h\"|refused"
  "src/location/app.cpp|#include \"app/session.h\"|refused"
  "src/viewer/angle.cpp|#include <render/renderer.h>|refused"
  "src/camera/sibling.cpp|#include \"viewer/gyro_control.h\"|refused"
  "src/content/shell_controller.cpp|#include \"shell/tutorial_manager.h\"|refused"
  "src/location/whole_menu.cpp|#include \"shell/canvas_manager.h\"|refused"
  "src/shell/spaced.cpp|  #  include   \"services/web_client.h\"|refused"
  "src/shell/macro.cpp|#include TG_HEADER|refused"
  "src/platform/engine.h|#include \"engine/world.h\"|refused"
  "src/engine/services.cpp|#include \"services/web_client.h\"|refused"
  "src/engine/controller.cpp|#include \"shell/menu_contracts.h\"|refused"
  "src/services/render.cpp|#include \"render/renderer.h\"|refused"
  "src/render/services.cpp|#include \"services/web_client.h\"|refused"
  "tools/pack/engine.cpp|#include \"engine/world.h\"|refused"
  "tools/pack/controller.cpp|#include \"../../src/shell/menu_contracts.h\"|refused"
  "server/engine.cpp|#include \"engine/world.h\"|refused"
  "src/formats/services.cpp|#include \"services/web_client.h\"|refused"
  "src/shell/platform.cpp|#include \"platform/log.h\"|allowed"
  "src/content/contract.cpp|#include \"shell/menu_contracts.h\"|allowed"
  "src/camera/beside.cpp|#include \"camera_log.h\"|allowed"
  "src/render/engine.cpp|#include <engine/world.h>|allowed"
  "src/engine/beside.cpp|#include \"world.h\"|allowed"
  "src/services/system.cpp|#include <vector>|allowed"
  "src/services/comment.cpp|// #include \"render/renderer.h\"|allowed"
  "tools/pack/store.cpp|#include \"services/web_client.h\"|allowed"
  "tools/pack/own.cpp|#include \"tools/pack/manifest.h\"|allowed"
  "server/formats.cpp|#include \"formats/point_list.h\"|allowed"
  "src/location/formats.cpp|#include \"formats/point_list.h\"|allowed")
set(headers src/engine/world.h src/platform/log.h src/shell/menu_contracts.h
            src/shell/tutorial_manager.h src/viewer/gyro_control.h src/render/renderer.h
            src/services/web_client.h src/camera/camera_log.h app/session.h
            tools/pack/manifest.h src/shell/canvas_manager.h src/formats/point_list.h)

set(tree "${WORK_DIR}/tree")
file(REMOVE_RECURSE "${tree}")
foreach(header ${headers})
  file(WRITE "${tree}/${header}" "#pragma once\n")
endforeach()
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  file(WRITE "${tree}/${file}" "${line}\n")
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
message("${out}")
if(status EQUAL 0)
  message(FATAL_ERROR "the layer check passed a tree with crossing includes")
endif()
set(wrong "")
foreach(case ${cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 file)
  list(GET fields 2 verdict)
  string(REPLACE "." "[.]" pattern "${file}:")
  if(out MATCHES "${pattern}")
    set(named refused)
  else()
    set(named allowed)
  endif()
  if(NOT named STREQUAL verdict)
    string(APPEND wrong "  ${file}: ${verdict}, but the check ${named} it\n")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "the layer check judged wrongly:\n${wrong}")
endif()
