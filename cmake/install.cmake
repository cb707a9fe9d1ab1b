# Where `cmake --install` puts the app and the pack tool, and the Debian package. The executable
# finds the demo province from its own place (app/install_dirs.h): PREFIX/bin/tourguide reads
# the built pack PREFIX/share/tourguide/province/{content,assets,map}; BUILD/app/tourguide reads
# BUILD/province, which the build makes from provinces/phu-phanawan.
include(GNUInstallDirs)

set(TG_APP_ID org.phuphanawan.TourGuide)
set(TG_SHARE_DIR "${CMAKE_INSTALL_DATADIR}/tourguide")
set(TG_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging")

install(TARGETS tourguide tourguide-pack RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
# The pack tool's helpers: the picture drawing, the scenes' frames and the map's drawing.
install(TARGETS tg_asset_generator RUNTIME DESTINATION "${CMAKE_INSTALL_LIBEXECDIR}/tourguide")
install(DIRECTORY "${PROJECT_SOURCE_DIR}/tools/pack/frames" DESTINATION "${TG_SHARE_DIR}/pack")
install(PROGRAMS "${PROJECT_SOURCE_DIR}/tools/map_pack/build_pack.py" DESTINATION "${TG_SHARE_DIR}/pack")
# The web site's page, its scripts and the icons, which the pack tool lays out with a web app.
install(PROGRAMS "${PROJECT_SOURCE_DIR}/tools/web_site/lay_out.py"
        DESTINATION "${TG_SHARE_DIR}/pack/web_site")
install(FILES "${PROJECT_SOURCE_DIR}/tools/web_site/index.html"
              "${PROJECT_SOURCE_DIR}/tools/web_site/shell.js"
              "${PROJECT_SOURCE_DIR}/tools/web_site/sw.js"
              "${TG_PACKAGING_DIR}/${TG_APP_ID}-256.png" "${TG_PACKAGING_DIR}/${TG_APP_ID}.svg"
        DESTINATION "${TG_SHARE_DIR}/pack/web_site")
install(FILES "${PROJECT_SOURCE_DIR}/tools/pack/tourguide-pack.1" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(DIRECTORY "${TG_PROVINCE_DIR}/" DESTINATION "${TG_SHARE_DIR}/province"
        PATTERN ".pack" EXCLUDE PATTERN ".generated" EXCLUDE)
install(FILES "${PROJECT_SOURCE_DIR}/data/demo/spine.script" DESTINATION "${TG_SHARE_DIR}/demo")
# The province's server in the same package: its executable, its systemd unit and the example
# configuration that the package's postinst copies to /etc/tourguide-server.conf.
install(TARGETS tourguide-server RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${TG_PACKAGING_DIR}/tourguide-server.service" DESTINATION lib/systemd/system)
install(FILES "${TG_PACKAGING_DIR}/tourguide-server.conf"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/tourguide-server")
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
# The pack tool speaks English talks with espeak-ng's data and draws maps with mapnik from the
# OpenStreetMap data osmium reads; the server's staff page draws its map with Leaflet.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, gpsd, xdg-utils, espeak-ng-data, python3-mapnik, osmium-tool, fonts-thai-tlwg, libjs-leaflet")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "postgresql")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${TG_PACKAGING_DIR}/postinst")
include(CPack)
