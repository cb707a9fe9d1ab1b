if(TG_WEB_APP)
  include(web_app.cmake)
  return()
endif()
# The headless runner as WebAssembly for node: the host's files as they are (NODERAWFS), the
# exit status passed on, memory that grows with the scenes.
target_sources(tg_app PRIVATE window_main_none.cpp)
target_link_libraries(tg_app PUBLIC tg_shell tg_content tg_location tg_viewer tg_camera tg_services
  tg_engine)
add_executable(tourguide main.cpp)
target_link_libraries(tourguide PRIVATE tg_app)
target_link_options(tourguide PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sENVIRONMENT=node -sSINGLE_FILE=1)
# build/web/app/tourguide runs it under node like the native executable (a single-file build,
# so node 20's own fetch never looks for a .wasm beside it).
file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/tourguide"
  CONTENT "#!/bin/sh\nexec node \"$(dirname \"$0\")/tourguide.js\" \"$@\"\n"
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ
                   WORLD_EXECUTE)
