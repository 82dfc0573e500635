# Run after JUCE's resource generator: its name-to-file-name lookup passes the name straight to
# strcmp, which must not see a null pointer. Usage: cmake -DFILE=<generated .cpp> -P GuardNullName.cmake
file(READ "${FILE}" content)
set(unguarded "if (strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
set(guarded "if (resourceNameUTF8 != nullptr && strcmp (namedResourceList[i], resourceNameUTF8) == 0)")
string(FIND "${content}" "${guarded}" already_guarded)
if(already_guarded EQUAL -1)
    string(FIND "${content}" "${unguarded}" found)
    if(found EQUAL -1)
        message(FATAL_ERROR "GuardNullName: the lookup in ${FILE} has an unexpected shape")
    endif()
    string(REPLACE "${unguarded}" "${guarded}" content "${content}")
    file(WRITE "${FILE}" "${content}")
endif()
