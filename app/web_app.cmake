# The window app for the browser: the same renderer on WebGL2, frames from the browser's
# animation loop, no threads. What its first screen needs is preloaded (the content's scenes
# and lists, the pictures the first scene names, the click, a Thai font and libthai's
# dictionary); every other picture, sound and panorama, and the map pack, is served beside it
# and fetched when first wanted.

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
set(first_screen "${CMAKE_CURRENT_BINARY_DIR}/first-screen")
set(split_stamp "${CMAKE_CURRENT_BINARY_DIR}/split_assets.stamp")
file(GLOB_RECURSE split_inputs CONFIGURE_DEPENDS "${TG_WEB_ASSETS}/*" "${TG_CONTENT_DIR}/scenes/*"
  "${TG_WEB_MAP_PACK}/*")
add_custom_command(OUTPUT "${split_stamp}"
  COMMAND ${CMAKE_COMMAND} -DFROM=${TG_WEB_ASSETS} -DCONTENT=${TG_CONTENT_DIR}
          -DPRELOAD=${first_screen} -DSERVED=${CMAKE_CURRENT_BINARY_DIR}/assets
          -DMAP_FROM=${TG_WEB_MAP_PACK} -DMAP_TO=${CMAKE_CURRENT_BINARY_DIR}/map
          -DSTAMP=${split_stamp} -P "${web}/split_assets.cmake"
  DEPENDS ${split_inputs} "${web}/split_assets.cmake"
  COMMENT "The web app's first-screen assets, and those served on demand"
  VERBATIM)
add_custom_target(tourguide-web-assets DEPENDS "${split_stamp}")
add_dependencies(tourguide-web tourguide-web-assets)
# The paths the app sees inside the browser's file system.
target_link_options(tourguide-web PRIVATE
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=[FS]"
  "SHELL:--pre-js ${web}/pre.js" "SHELL:--js-library ${web}/library.js"
  "SHELL:--preload-file ${TG_CONTENT_DIR}@/app/data"
  "SHELL:--preload-file ${first_screen}@/app/assets"
  "SHELL:--preload-file ${TG_WEB_FONT}@/app/fonts/thai.ttf"
  "SHELL:--preload-file ${TG_WEB_THAI_DICT}@/app/libthai/thbrk.tri")
set_target_properties(tourguide-web PROPERTIES
  LINK_DEPENDS "${web}/pre.js;${web}/library.js;${split_stamp}")

# Served beside it: the dev page (assets/ and map/ are laid out by the split above).
add_custom_command(TARGET tourguide-web POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy "${web}/index.html" "${CMAKE_CURRENT_BINARY_DIR}/index.html"
  VERBATIM)
