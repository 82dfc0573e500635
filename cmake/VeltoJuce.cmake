# Compiles a set of JUCE modules once into a static library and re-exports their include
# paths and definitions, so that every library, test and tool linking it shares one JUCE build.
function(velto_add_juce_library target)
    cmake_parse_arguments(ARG "" "" "MODULES;DEFINITIONS" ${ARGN})

    add_library(${target} STATIC)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_link_libraries(${target}
        PRIVATE ${ARG_MODULES}
        PUBLIC juce::juce_recommended_config_flags)

    # Debian's JUCE decodes PNG and JPEG with the system libraries.
    if(juce::juce_graphics IN_LIST ARG_MODULES)
        target_link_libraries(${target} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
    target_compile_definitions(${target} PUBLIC ${ARG_DEFINITIONS})

    # A failed jassert is logged without allocating, in JUCE and in every source that sees it.
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/velto/diagnostics/JuceAssertionLog.cpp)
    target_compile_options(${target} PUBLIC
        "SHELL:-include ${PROJECT_SOURCE_DIR}/velto/diagnostics/JuceAssertionLog.h")

    # The genexes below are transitive: they carry the modules' include paths and
    # JUCE_MODULE_AVAILABLE_* definitions, but not their sources.
    target_include_directories(${target} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
endfunction()

# Warnings for the project's own code (not for JUCE's sources).
function(velto_project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
