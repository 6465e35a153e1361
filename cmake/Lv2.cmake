# The LV2 plug-in, written for LV2 around the engine, with the window as its X11 UI, in the bundle
# folder VandrellQuobble2.lv2 of this tree (QUOBBLE_LV2_BUNDLE).
set(QUOBBLE_LV2_BUNDLE ${CMAKE_BINARY_DIR}/lv2/VandrellQuobble2.lv2)

file(GLOB lv2_sources CONFIGURE_DEPENDS source/lv2/*.cpp)
add_library(quobble_lv2 MODULE ${lv2_sources})
quobble_use_shared_code(quobble_lv2)
target_compile_definitions(quobble_lv2 PRIVATE QUOBBLE_LV2_URI="${QUOBBLE_LV2_URI}")
# Hosts find lv2_descriptor and lv2ui_descriptor; nothing else of it is theirs to see.
set_target_properties(quobble_lv2 PROPERTIES
    OUTPUT_NAME VandrellQuobble2
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QUOBBLE_LV2_BUNDLE}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
if(NOT QUOBBLE_SANITIZE)
    target_link_options(quobble_lv2 PRIVATE -Wl,--no-undefined)
endif()
