# Both deliverables, the VST3 plug-in and the standalone application, from one plug-in target.
juce_add_plugin(MelograMidi
    PRODUCT_NAME "MELOGRA MIDI"
    COMPANY_NAME "RUVOL"
    VERSION 1.0.0
    PLUGIN_MANUFACTURER_CODE RUVL
    PLUGIN_CODE MLGR
    FORMATS VST3 Standalone
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS TRUE
    VST3_CATEGORIES Fx Tools
    COPY_PLUGIN_AFTER_BUILD FALSE
    DESCRIPTION "MELOGRA MIDI")

# The entry point is compiled on its own, with our warnings: the plug-in target also compiles
# JUCE's wrapper utilities, which keep JUCE's own flags.
add_library(mg_plugin_entry OBJECT processor/PluginEntry.cpp)
target_link_libraries(mg_plugin_entry PRIVATE mg_program melogra_juce)
melogra_warnings(mg_plugin_entry)
target_link_libraries(MelograMidi PRIVATE mg_plugin_entry mg_program melogra_juce)

# The licences of what is embedded, inside the VST3 bundle and beside the application.
add_custom_command(TARGET MelograMidi_VST3 POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory "$<TARGET_FILE_DIR:MelograMidi_VST3>/../Resources"
    COMMAND ${CMAKE_COMMAND} -E copy ${melogra_bundled_licences} "$<TARGET_FILE_DIR:MelograMidi_VST3>/../Resources")
add_custom_command(TARGET MelograMidi_Standalone POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy ${melogra_bundled_licences} "$<TARGET_FILE_DIR:MelograMidi_Standalone>")

# Under the sanitizers the plug-in module takes the sanitizer runtime from the program that
# loads it, so its link may leave those symbols open.
if(MELOGRA_SANITIZE OR MELOGRA_FUZZ OR MELOGRA_TSAN)
    target_link_options(MelograMidi_VST3 PRIVATE -Wl,-z,undefs)
endif()
