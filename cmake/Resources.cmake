# The data files compiled into the program. The fonts come from the npm packages pinned in
# package.json (installed by tools/setup.sh); they are compiled in under their data-file names.
set(MELOGRA_FONT_DIR "${CMAKE_CURRENT_SOURCE_DIR}/node_modules/@expo-google-fonts")
set(MELOGRA_RES_DIR "${CMAKE_CURRENT_BINARY_DIR}/resources")

set(melogra_font_map
    "jura/300Light/Jura_300Light.ttf=Jura-Light.ttf"
    "jura/500Medium/Jura_500Medium.ttf=Jura-Medium.ttf"
    "geist-mono/400Regular/GeistMono_400Regular.ttf=GeistMono-Regular.ttf")

set(melogra_resource_files)
foreach(entry IN LISTS melogra_font_map)
    string(REPLACE "=" ";" pair "${entry}")
    list(GET pair 0 source)
    list(GET pair 1 name)
    if(NOT EXISTS "${MELOGRA_FONT_DIR}/${source}")
        message(FATAL_ERROR "Font ${MELOGRA_FONT_DIR}/${source} is missing: run 'npm ci' in the source tree (tools/setup.sh does)")
    endif()
    configure_file("${MELOGRA_FONT_DIR}/${source}" "${MELOGRA_RES_DIR}/${name}" COPYONLY)
    list(APPEND melogra_resource_files "${MELOGRA_RES_DIR}/${name}")
endforeach()

# The embedded fonts (OFL) and model (Apache-2.0): their licences travel with every
# deliverable that embeds them.
set(melogra_bundled_licences
    "${MELOGRA_RES_DIR}/Jura-OFL.txt"
    "${MELOGRA_RES_DIR}/GeistMono-OFL.txt"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/LICENSE-mgnn"
    "${CMAKE_CURRENT_SOURCE_DIR}/resources/NOTICE-mgnn")
configure_file("${MELOGRA_FONT_DIR}/jura/LICENSE_FONT" "${MELOGRA_RES_DIR}/Jura-OFL.txt" COPYONLY)
configure_file("${MELOGRA_FONT_DIR}/geist-mono/LICENSE_FONT" "${MELOGRA_RES_DIR}/GeistMono-OFL.txt" COPYONLY)

foreach(name IN ITEMS qn.png ruvol.png mgnn.bin)
    configure_file("${CMAKE_CURRENT_SOURCE_DIR}/resources/${name}" "${MELOGRA_RES_DIR}/${name}" COPYONLY)
    list(APPEND melogra_resource_files "${MELOGRA_RES_DIR}/${name}")
endforeach()

juce_add_binary_data(mg_resources NAMESPACE BinaryData HEADER_NAME BinaryData.h
    SOURCES ${melogra_resource_files})
set_target_properties(mg_resources PROPERTIES POSITION_INDEPENDENT_CODE TRUE)
