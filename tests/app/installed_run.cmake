# Installs the build into a fresh prefix and runs the installed executable there: the content
# check and the README's demo script, then a lone copy of the executable with nothing beside it.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P installed_run.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
set(exe "${PREFIX}/bin/tourguide")
foreach(f bin/tourguide-server lib/systemd/system/tourguide-server.service
          share/tourguide-server/tourguide-server.conf)
  if(NOT EXISTS "${PREFIX}/${f}")
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
# The example configuration names a pack that is not there: --check says so, naming it.
execute_process(COMMAND "${PREFIX}/bin/tourguide-server" --check
                        --config "${PREFIX}/share/tourguide-server/tourguide-server.conf"
                        --database "${PREFIX}/server-check.sqlite"
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 1 OR NOT out MATCHES "/srv/tourguide/province/province.json: cannot be read")
  message(FATAL_ERROR "installed tourguide-server --check exited ${rc}:\n${out}")
endif()
set(share "${PREFIX}/share/tourguide")
foreach(f applications/org.phuphanawan.TourGuide.desktop
          metainfo/org.phuphanawan.TourGuide.metainfo.xml
          icons/hicolor/scalable/apps/org.phuphanawan.TourGuide.svg
          icons/hicolor/256x256/apps/org.phuphanawan.TourGuide.png
          tourguide/province/content/scenes/scenes.json tourguide/province/assets/click.wav
          tourguide/pack/frames/main_menu.json man/man1/tourguide-pack.1)
  if(NOT EXISTS "${PREFIX}/share/${f}")
    message(FATAL_ERROR "not installed: share/${f}")
  endif()
endforeach()

execute_process(COMMAND "${exe}" --check-content RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed --check-content exited ${rc}:\n${out}")
endif()
execute_process(COMMAND "${exe}" --headless --script "${share}/demo/spine.script"
                        --data-dir "${PREFIX}/store" --camera test
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "installed demo script exited ${rc}:\n${out}")
endif()

file(COPY "${exe}" DESTINATION "${PREFIX}/lone/bin")
execute_process(COMMAND "${PREFIX}/lone/bin/tourguide" --check-content RESULT_VARIABLE rc
                OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 2 OR NOT out MATCHES "no content found \\(looked in [^)]*/lone/share/tourguide/province/content")
  message(FATAL_ERROR "a lone executable: expected exit 2 and where it looked, got ${rc}:\n${out}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
