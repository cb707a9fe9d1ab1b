# The window app for the browser: the same renderer on WebGL2, frames from the browser's
# animation loop, no threads. Its own data (a Thai font and libthai's dictionary) is preloaded;
# the province (scenes, sprites, pictures, sounds, map) is a download of its own that a pack's
# web site lays beside it (tools/web_site/lay_out.py), so one build serves any province; its
# panoramas, guide voices and photos are fetched when first wanted.

set(TG_WEB_FONT "/usr/share/fonts/truetype/tlwg/Loma.ttf" CACHE FILEPATH "Thai font of the web app")
set(TG_WEB_THAI_DICT "/usr/share/libthai/thbrk.tri" CACHE FILEPATH "libthai's word-break dictionary")
foreach(input TG_WEB_FONT TG_WEB_THAI_DICT)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "${input}: ${${input}} is missing (install fonts-thai-tlwg and libthai-data)")
  endif()
endforeach()

target_sources(tg_app PRIVATE window_main_none.cpp windowed_backend.cpp web_backend.cpp
  web_files.cpp)
target_link_libraries(tg_app PUBLIC tg_render tg_shell tg_content tg_location tg_viewer tg_camera
  tg_services tg_engine)
add_executable(tourguide-web web_main.cpp)
target_link_libraries(tourguide-web PRIVATE tg_app)

set(web "${CMAKE_CURRENT_SOURCE_DIR}/web")
# The paths the app sees inside the browser's file system.
target_link_options(tourguide-web PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=[FS]"
  "SHELL:--pre-js ${web}/pre.js" "SHELL:--js-library ${web}/library.js"
  "SHELL:--preload-file ${TG_WEB_FONT}@/app/fonts/thai.ttf"
  "SHELL:--preload-file ${TG_WEB_THAI_DICT}@/app/libthai/thbrk.tri")
set_target_properties(tourguide-web PROPERTIES LINK_DEPENDS "${web}/pre.js;${web}/library.js")

# Served beside it: the dev page, and the demo province of a native build (its download and the
# files fetched on demand), when there is one.
add_custom_command(TARGET tourguide-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${web}/index.html" "${CMAKE_CURRENT_BINARY_DIR}/index.html"
  COMMAND sh -c "if [ -d '${TG_CONTENT_DIR}' ]; then python3 '${PROJECT_SOURCE_DIR}/tools/web_site/lay_out.py' package --province '${TG_PROVINCE_DIR}' --out '${CMAKE_CURRENT_BINARY_DIR}'; else echo 'web app: no built province at ${TG_PROVINCE_DIR} (build the release preset) to serve with the dev page'; fi"
  VERBATIM)
