# The build settings that every library, program and test of the project
# shares, in one place.
#
# solvane_target_defaults(<target> [QT_KEYWORDS])
#   - C++20, public, so a consumer never compiles the headers with less;
#   - the warnings -Wall -Wextra, private: they judge the target's own code;
#   - QT_NO_KEYWORDS, private: the code writes Q_SIGNALS, Q_SLOTS and Q_EMIT,
#     never the bare words, so its headers also build in code that uses
#     another library's `signals` or `emit` names. QT_KEYWORDS leaves the bare
#     words allowed, for code not yet converted (scripts/qt-keywords.sh
#     converts files).
# Call it right after add_library / add_executable:
#     add_executable(Solvane main.cpp)
#     solvane_target_defaults(Solvane)
function(solvane_target_defaults target)
    cmake_parse_arguments(D "QT_KEYWORDS" "" "" ${ARGN})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_compile_features(${target} INTERFACE cxx_std_20)
        return()
    endif()
    if(type STREQUAL "SHARED_LIBRARY")
        # Listed for the checks that read what the programs are made of.
        set_property(GLOBAL APPEND PROPERTY SOLVANE_SHARED_LIBRARIES ${target})
    endif()
    target_compile_features(${target} PUBLIC cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(NOT D_QT_KEYWORDS)
        target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
    endif()
endfunction()

# solvane_add_subfolders([DEFAULTS])
#   Adds every subfolder of the current folder that has a CMakeLists.txt, in
#   name order, so that a new folder needs no line in its parent's list. With
#   DEFAULTS, every target a subfolder makes gets solvane_target_defaults (for
#   benchmark programs, whose folders do not call it).
function(solvane_add_subfolders)
    cmake_parse_arguments(S "DEFAULTS" "" "" ${ARGN})
    file(GLOB dirs LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
    list(SORT dirs)
    foreach(dir IN LISTS dirs)
        if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${dir}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt")
            add_subdirectory(${dir})
            if(S_DEFAULTS)
                get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
                foreach(target IN LISTS targets)
                    solvane_target_defaults(${target})
                endforeach()
            endif()
        endif()
    endforeach()
endfunction()
