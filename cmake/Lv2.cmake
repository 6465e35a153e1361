# The LV2 plug-in, written for LV2 around the engine, with the window as its X11 UI, in the bundle
# folder VandrellQuobble2.lv2 of this tree (QUOBBLE_LV2_BUNDLE).
set(QUOBBLE_LV2_BUNDLE ${CMAKE_BINARY_DIR}/lv2/VandrellQuobble2.lv2)

# Debian's LV2 headers (lv2-dev), ahead of the older copy that JUCE carries on its include path.
pkg_check_modules(LV2 REQUIRED lv2>=1.18)
set(lv2_headers ${CMAKE_BINARY_DIR}/lv2-dev-headers)
file(MAKE_DIRECTORY ${lv2_headers})
file(CREATE_LINK ${LV2_INCLUDEDIR}/lv2 ${lv2_headers}/lv2 SYMBOLIC)
function(quobble_use_lv2_headers target)
    target_include_directories(${target} SYSTEM BEFORE PRIVATE ${lv2_headers})
endfunction()

file(GLOB lv2_sources CONFIGURE_DEPENDS source/lv2/*.cpp)
add_library(quobble_lv2 MODULE ${lv2_sources})
quobble_use_shared_code(quobble_lv2)
quobble_use_lv2_headers(quobble_lv2)
target_compile_definitions(quobble_lv2 PRIVATE QUOBBLE_LV2_URI="${QUOBBLE_LV2_URI}"
    QUOBBLE_LV2_NOTES_URI="${QUOBBLE_LV2_NOTES_URI_C}")
# Hosts find lv2_descriptor and lv2ui_descriptor; nothing else of it is theirs to see.
set_target_properties(quobble_lv2 PROPERTIES
    OUTPUT_NAME VandrellQuobble2
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QUOBBLE_LV2_BUNDLE}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# The shared code and JUCE are linked in statically; none of their symbols is exported.
target_link_options(quobble_lv2 PRIVATE -Wl,--exclude-libs,ALL)
if(NOT QUOBBLE_SANITIZE)
    target_link_options(quobble_lv2 PRIVATE -Wl,--no-undefined)
endif()

# The bundle's description, written by tools/lv2/Lv2Description.cpp whenever the tool or a factory
# preset changes; the module is not complete without it.
file(GLOB lv2_factory_presets CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/resources/presets/Factory/*.qp)
set(QUOBBLE_LV2_DESCRIPTION
    ${QUOBBLE_LV2_BUNDLE}/manifest.ttl
    ${QUOBBLE_LV2_BUNDLE}/VandrellQuobble2.ttl
    ${QUOBBLE_LV2_BUNDLE}/presets.ttl)
add_custom_command(OUTPUT ${QUOBBLE_LV2_DESCRIPTION}
    COMMAND quobble_lv2_description ${QUOBBLE_LV2_BUNDLE} ${PROJECT_SOURCE_DIR}/resources/presets/Factory
    DEPENDS quobble_lv2_description ${lv2_factory_presets}
    COMMENT "Describing the LV2 bundle"
    VERBATIM)
add_custom_target(quobble_lv2_ttl DEPENDS ${QUOBBLE_LV2_DESCRIPTION})
add_dependencies(quobble_lv2 quobble_lv2_ttl)
