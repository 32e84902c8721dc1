# solvane_add_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                  [RESOURCES <qrc...>] [TIMEOUT <seconds>])
#
# Builds one Qt Test executable and registers it with CTest. Widgets run on the
# offscreen platform so the suite needs no display.
function(solvane_add_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;RESOURCES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
    solvane_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
        TIMEOUT ${T_TIMEOUT})
    if(T_LABELS)
        set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    endif()
    if("tsan" IN_LIST T_LABELS)
        add_dependencies(solvane_tsan_tests ${T_NAME})
    endif()
endfunction()
include(SolvaneLab)
