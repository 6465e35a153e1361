# JUCE is a dependency: its warnings are not ours to read, and ours must not drown among them.
# Its headers are included as system headers everywhere (GCC and clang then treat the same -I
# directory as a system one), and its own translation units compile without warnings.
set(quobble_juce_system_includes
    "${JUCE_MODULES_DIR}"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lv2"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/serd"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/sord"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/sord/src"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/sratom"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lilv"
    "${JUCE_MODULES_DIR}/juce_audio_processors/format_types/LV2_SDK/lilv/src")
foreach(directory IN LISTS quobble_juce_system_includes)
    if(EXISTS "${directory}")
        add_compile_options("SHELL:-isystem \"${directory}\"")
    endif()
endforeach()

file(GLOB quobble_juce_module_sources "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c")

# Call for every target that compiles JUCE's modules itself.
function(quobble_quiet_juce_sources)
    set_source_files_properties(${quobble_juce_module_sources} TARGET_DIRECTORY ${ARGN}
        PROPERTIES COMPILE_OPTIONS "-w")
endfunction()
