# The assets the web app fetches when first wanted: panoramas and guide voices.
file(GLOB files "${FROM}/pano_*" "${FROM}/voice_*")
file(MAKE_DIRECTORY "${TO}")
file(COPY ${files} DESTINATION "${TO}")
