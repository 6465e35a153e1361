# The JUCE modules are compiled into the plug-in's shared-code library once; a consumer takes
# its include paths and definitions instead of linking the modules a second time.
function(quobble_use_shared_code target)
    target_link_libraries(${target} PRIVATE VandrellQuobble2)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:VandrellQuobble2,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:VandrellQuobble2,COMPILE_DEFINITIONS>)
endfunction()
