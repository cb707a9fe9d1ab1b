# The end-to-end scripts and how each runs, once for every build that runs them: the native
# headless runner (tests/e2e), the runner built to WebAssembly under node (tests/web) and the
# window (tests/render). Each of those defines e2e_script(NAME ...), reading its arguments with
# e2e_arguments, and then includes this file.
#   e2e_script(NAME [SCRIPT FILE] [EXIT N] [ERROR REGEX] [NATIVE] [WINDOW] [OPTIONS ARGS...])
# SCRIPT is tests/e2e/NAME.script unless given; EXIT the status it must end with (0); ERROR a
# pattern its error output must contain; NATIVE keeps it out of the web build; WINDOW runs it
# in the window too; OPTIONS go to the executable.

set(e2e_dir ${CMAKE_CURRENT_LIST_DIR})

# Sets E_SCRIPT, E_EXIT, E_ERROR (when given), E_NATIVE, E_WINDOW and E_OPTIONS.
macro(e2e_arguments name)
  cmake_parse_arguments(E "NATIVE;WINDOW" "SCRIPT;EXIT;ERROR" "OPTIONS" ${ARGN})
  if(NOT E_SCRIPT)
    set(E_SCRIPT ${e2e_dir}/${name}.script)
  endif()
  if(NOT DEFINED E_EXIT)
    set(E_EXIT 0)
  endif()
endmacro()

e2e_script(first_launch WINDOW)
e2e_script(menu_popups WINDOW)
e2e_script(second_launch WINDOW)
e2e_script(scene_changes WINDOW)
# Screenshots are skipped headless.
e2e_script(window_screens WINDOW)
# The whole visit to the 360 viewer and back.
e2e_script(viewer WINDOW)
# The road of a panorama visit.
e2e_script(info_popup)
# No button of the demo menu passes 5, so the first one is rebound for this run.
e2e_script(route_topic_fallback
  OPTIONS --set
          "1:Button.onClick={\"target\":\"MainCanvas\",\"component\":\"CanvasManager\",\"handler\":\"OnButtonRouteTopic\",\"arg\":5}")

# The runner's own verdicts: the first failed expectation, and a line it cannot read.
e2e_script(failed_expectation
  SCRIPT ${e2e_dir}/failing/wrong_scene.script
  EXIT 1
  ERROR "wrong_scene[.]script:3: expected scene 1, found scene 0")
e2e_script(malformed_line
  SCRIPT ${e2e_dir}/failing/malformed.script
  EXIT 2
  ERROR "malformed[.]script:3: frames needs a whole number")
e2e_script(byte_order_mark)
e2e_script(runner_checks OPTIONS --camera test --camera test)
e2e_script(log_after_mark
  SCRIPT ${e2e_dir}/failing/log_after_mark.script
  EXIT 1
  ERROR "log_after_mark[.]script:8: expected no log line containing \"Internet Connected\", found \"Internet Connected\"")
e2e_script(pref_broken_utf8
  SCRIPT ${e2e_dir}/failing/pref_broken_utf8.script
  EXIT 2
  ERROR "pref_broken_utf8[.]script:3: pref set: the key or text is not valid UTF-8")

# The README's walk through the demo province.
e2e_script(demo_spine SCRIPT ${PROJECT_SOURCE_DIR}/data/demo/spine.script OPTIONS --camera test)

# The map walk; a site visit on the phone (tap pin 0, hear its guide, come back to the map);
# the survey upload with no collection server.
e2e_script(map_walk)
e2e_script(guide_visit OPTIONS --platform mobile)
e2e_script(survey_outbox OPTIONS --set 2:LocationManager.serverBaseAddress=http://127.0.0.1:1)
# The map's tiles (with the pack the native build draws), a refused tile server, and a walk
# replayed from a GPS trace.
if(TG_MAP_PACK_BUILT)
  e2e_script(map_tiles NATIVE)
  e2e_script(map_zoom_floor NATIVE OPTIONS --set "2:MapNavigation.minZoom=0")
  e2e_script(map_bad_template NATIVE
    OPTIONS --set "2:MapNavigation.tileUrlTemplate=https://tiles.invalid/{z}/{y}.png")
endif()
e2e_script(map_gps_trace
  OPTIONS --gps-trace ${e2e_dir}/fixtures/walk_to_pumpkin.gpx --gps-speed 10)

# The ARScene and the camera views.
e2e_script(ar_scene
  OPTIONS --camera test:640x480:rot90:mirrored --deny android.permission.CAMERA)
e2e_script(camera_views OPTIONS --camera test --camera test:320x240)
e2e_script(camera_missing
  OPTIONS --camera none --deny android.permission.ACCESS_FINE_LOCATION)
