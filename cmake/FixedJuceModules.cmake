# JUCE 7.0.5's VST3 channel mapper copies each input bus's mapping, vector and all, on every
# processed block (`const auto mapping = map[busIndex];` in juce_VST3Common.h), so the plug-in's
# VST3 wrapper allocates on the audio thread; JUCE 7.0.6 takes a reference there. Where the
# installed modules still make that copy, every JUCE target (the plug-in's wrapper, the shared
# library, the offline host's VST3 hosting) is pointed at a copy of the module tree in the build
# folder with that line changed, so that no file of the installed tree is compiled or included.
# A JUCE without the copy is used as it is installed.
function(velto_use_fixed_juce_modules)
    set(installed "${JUCE_MODULES_DIR}")
    set(header "juce_audio_processors/format_types/juce_VST3Common.h")
    set(copying "const auto mapping = map[busIndex];")
    set(referring "const auto& mapping = map[busIndex];")

    # A JUCE update reconfigures, and one with the fix is then used as installed.
    set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${installed}/${header}")

    file(READ "${installed}/${header}" text)
    string(FIND "${text}" "${copying}" found)
    if(found EQUAL -1)
        return()
    endif()

    # The copy keeps the files' times, so configuring again copies nothing that did not change,
    # and the changed header is written only when its text differs: nothing recompiles for it.
    set(fixed "${CMAKE_BINARY_DIR}/juce_modules")
    file(COPY "${installed}/" DESTINATION "${fixed}" REGEX "/format_types/juce_VST3Common\\.h$" EXCLUDE)

    # file(READ) drops carriage returns: the header is written back with the installed one's line
    # ends, and its own @ signs are kept through the substitution.
    file(READ "${installed}/${header}" head LIMIT 4096 HEX)
    set(newlines UNIX)
    if(head MATCHES "0d0a")
        set(newlines CRLF)
    endif()
    string(REPLACE "${copying}" "${referring}" text "${text}")
    string(REPLACE "@" "@at@" text "${text}")
    set(at "@")
    file(CONFIGURE OUTPUT "${fixed}/${header}" CONTENT "${text}" @ONLY NEWLINE_STYLE ${newlines})

    # The module targets JUCE's package made (all named juce_*) carry the tree's path in their
    # sources, include paths and module metadata.
    get_property(targets DIRECTORY "${CMAKE_SOURCE_DIR}" PROPERTY BUILDSYSTEM_TARGETS)
    list(FILTER targets INCLUDE REGEX "^juce_")
    foreach(target IN LISTS targets)
        foreach(property INTERFACE_SOURCES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_LINK_DIRECTORIES
                         INTERFACE_JUCE_MODULE_PATH INTERFACE_JUCE_MODULE_SOURCES INTERFACE_JUCE_MODULE_HEADERS)
            get_target_property(value ${target} ${property})
            if(value)
                string(REPLACE "${installed}" "${fixed}" value "${value}")
                set_property(TARGET ${target} PROPERTY ${property} "${value}")
            endif()
        endforeach()
    endforeach()

    message(STATUS "JUCE modules: ${fixed} (${installed} with the VST3 channel mapper taking a reference)")
endfunction()
