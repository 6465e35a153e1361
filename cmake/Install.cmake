# Where `cmake --install` puts each piece on Linux, relative to the prefix (/usr for the Debian
# package): the bundles where hosts look for system-wide plug-ins, the programs, and the factory
# presets, which quobble-install-presets copies into each user's preset folder, and the app's
# desktop entry and icon.
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:VandrellQuobble2_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${QUOBBLE_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(TARGETS VandrellQuobble2_Standalone quobble-render RUNTIME DESTINATION bin)
# The app's entry in desktop menus, and its icon.
install(FILES packaging/linux/vandrell-quobble2.desktop DESTINATION share/applications)
install(FILES packaging/linux/vandrell-quobble2.svg DESTINATION share/icons/hicolor/scalable/apps)
install(PROGRAMS tools/quobble-install-presets DESTINATION bin)
install(DIRECTORY resources/presets/Factory DESTINATION share/quobble/presets)
