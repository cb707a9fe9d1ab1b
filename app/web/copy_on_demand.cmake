# The assets the web app fetches when first wanted: panoramas, guide voices and the photos of
# the information popups.
file(GLOB files "${FROM}/pano_*" "${FROM}/voice_*" "${FROM}/photo_*")
file(MAKE_DIRECTORY "${TO}")
file(COPY ${files} DESTINATION "${TO}")
