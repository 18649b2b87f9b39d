# JUCE's modules compiled once, into one static library that every subsystem, the plug-in,
# the standalone application and the tests share.
set(MELOGRA_JUCE_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_LOG_ASSERTIONS=1
    JUCE_MODAL_LOOPS_PERMITTED=0
    # VST3 hosting is compiled in for the host-level tests, which load the built plug-in.
    JUCE_PLUGINHOST_VST3=1)

function(melogra_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags
               PkgConfig::MELOGRA_CODECS juce::pkgconfig_JUCE_IMG_LINUX_DEPS Threads::Threads)
    # The plug-in wrappers are compiled in the plug-in target with their own build flags;
    # the module code sees the same flags as it would inside a JUCE plug-in build.
    # (Given as options so that they stay out of the exported definitions.)
    target_compile_options(${target} PRIVATE
        -DJucePlugin_Build_Standalone=1 -DJucePlugin_Build_VST3=1 -DJUCE_STANDALONE_APPLICATION=1)
    target_compile_definitions(${target}
        PUBLIC ${MELOGRA_JUCE_DEFINITIONS} ${ARG_DEFINITIONS}
        INTERFACE $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    target_include_directories(${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    if(MELOGRA_SANITIZE)
        # JUCE's FLAC reader shifts negative samples left: undefined before C++20, but what
        # every compiler does. Its GIF reader, which decodes JUCE's own built-in drag cursor,
        # reads buffer[-2] of a member array on its first block (the bytes are overwritten
        # before use). Both checks stay on for our own code.
        target_compile_options(${target} PRIVATE -fno-sanitize=shift-base,array-bounds)
    endif()
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

melogra_add_juce_library(melogra_juce
    MODULES juce::juce_audio_utils juce::juce_dsp juce::juce_opengl)
