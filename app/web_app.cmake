# The window app for the browser: the same renderer on WebGL2, frames from the browser's
# animation loop, no threads. Its content (scenes, sprites, the generated pictures and sounds,
# a Thai font and libthai's dictionary) is preloaded; panoramas, guide voices and the popups'
# photos are served beside it and fetched when first wanted.

# The generated assets and the map pack come from a native build (the generators run on the
# host).
set(TG_WEB_ASSETS "${TG_ASSETS_DIR}" CACHE PATH
  "Generated assets of a native build, preloaded into the web app")
set(TG_WEB_MAP_PACK "${TG_MAP_PACK_DIR}" CACHE PATH
  "Offline map pack of a native build, preloaded into the web app")
set(TG_WEB_FONT "/usr/share/fonts/truetype/tlwg/Loma.ttf" CACHE FILEPATH "Thai font of the web app")
set(TG_WEB_THAI_DICT "/usr/share/libthai/thbrk.tri" CACHE FILEPATH "libthai's word-break dictionary")
foreach(input TG_WEB_ASSETS TG_WEB_MAP_PACK TG_WEB_FONT TG_WEB_THAI_DICT)
  if(NOT EXISTS "${${input}}")
    message(FATAL_ERROR "${input}: ${${input}} is missing (build the release preset first; "
                        "install fonts-thai-tlwg and libthai-data)")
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
  "SHELL:--preload-file ${TG_CONTENT_DIR}@/app/data"
  "SHELL:--preload-file ${TG_WEB_ASSETS}@/app/assets"
  "SHELL:--exclude-file *pano_*" "SHELL:--exclude-file *voice_*" "SHELL:--exclude-file *photo_*"
  "SHELL:--preload-file ${TG_WEB_MAP_PACK}@/app/map"
  "SHELL:--preload-file ${TG_WEB_FONT}@/app/fonts/thai.ttf"
  "SHELL:--preload-file ${TG_WEB_THAI_DICT}@/app/libthai/thbrk.tri")
set_target_properties(tourguide-web PROPERTIES LINK_DEPENDS "${web}/pre.js;${web}/library.js")

# Served beside it: the dev page, and the panoramas and voices fetched on demand.
add_custom_command(TARGET tourguide-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${web}/index.html" "${CMAKE_CURRENT_BINARY_DIR}/index.html"
  COMMAND ${CMAKE_COMMAND} -DFROM=${TG_WEB_ASSETS} -DTO=${CMAKE_CURRENT_BINARY_DIR}/assets
          -P "${web}/copy_on_demand.cmake"
  VERBATIM)
