# Where `cmake --install` puts the app, the build tree's mirror of that layout, and the Debian
# package. The executable finds its content and assets from its own place (app/install_dirs.h):
# PREFIX/bin/tourguide reads PREFIX/share/tourguide/{data,assets,map}; BUILD/app/tourguide reads
# BUILD/data (a link to the sources), BUILD/assets and BUILD/map (drawn there at build time).
include(GNUInstallDirs)

file(CREATE_LINK "${TG_CONTENT_DIR}" "${CMAKE_BINARY_DIR}/data" SYMBOLIC)
if(NOT TG_ASSETS_DIR STREQUAL "${CMAKE_BINARY_DIR}/assets")
  file(CREATE_LINK "${TG_ASSETS_DIR}" "${CMAKE_BINARY_DIR}/assets" SYMBOLIC)
endif()

set(TG_APP_ID org.phuphanawan.TourGuide)
set(TG_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/tourguide")
set(TG_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS tourguide RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The province's server in the same package: its executable, its systemd unit and the example
# configuration that the package's postinst copies to /etc/tourguide-server.conf.
install(TARGETS tourguide-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TG_PACKAGING_DIR}/tourguide-server.service" DESTINATION lib/systemd/system)
install(FILES "${TG_PACKAGING_DIR}/tourguide-server.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/tourguide-server")
install(DIRECTORY "${TG_CONTENT_DIR}/" DESTINATION "${TG_SHARE_DIR}/data")
install(DIRECTORY "${TG_ASSETS_DIR}/" DESTINATION "${TG_SHARE_DIR}/assets"
        PATTERN ".generated" EXCLUDE)
if(TG_MAP_PACK_BUILT)
  install(DIRECTORY "${TG_MAP_PACK_DIR}/" DESTINATION "${TG_SHARE_DIR}/map")
endif()
install(FILES "${TG_PACKAGING_DIR}/${TG_APP_ID}.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${TG_PACKAGING_DIR}/${TG_APP_ID}.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${TG_PACKAGING_DIR}/${TG_APP_ID}.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${TG_PACKAGING_DIR}/${TG_APP_ID}-256.png"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps"
        RENAME "${TG_APP_ID}.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tourguide)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Tour guide developers <dev@tourguide.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Bilingual Thai/English tour guide of Phu Phanawan province")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Topic pages and information popups of the province's sites, a 360-degree panorama "
       "viewer, a map whose pins come alive near the sites, a virtual guide, a passport of "
       "stamps and camera views, in Thai and English. With the province's server "
       "(tourguide-server): survey intake, staff review, the point lists and the web app.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
# Libraries come from shlibdeps; these are what the app starts or loads by name at run time:
# fc-match and the Thai font, and the OpenGL library that libepoxy opens.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# adduser makes the server's system account.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fontconfig, fonts-thai-tlwg, libgl1, adduser")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, gpsd, xdg-utils, libjs-leaflet")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${TG_PACKAGING_DIR}/postinst")
include(CPack)
