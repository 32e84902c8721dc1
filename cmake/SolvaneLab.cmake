# solvane_add_lab_test(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>]
#                      [LAB_ARGS <labrun options...>] [TIMEOUT <seconds>])
#
# Builds one Qt Test executable that opens real sockets and registers it with
# CTest so that it runs inside a private network lab (tests/lab/labrun.sh): the
# executable runs in the lab's program namespace, with LAB_* variables naming
# the peer namespaces and addresses. LAB_ARGS go to labrun.sh (for example
# "--nets 2 --peers 1"). Every lab test carries the label "lab"; a test that
# also lists "tsan" is built by the ThreadSanitizer stage (target
# solvane_tsan_tests). The lab needs root: without it the test fails, it is
# never skipped.
set(SOLVANE_LABRUN "${CMAKE_CURRENT_LIST_DIR}/../tests/lab/labrun.sh")
get_filename_component(SOLVANE_LABRUN "${SOLVANE_LABRUN}" ABSOLUTE)

if(NOT TARGET solvane_tsan_tests)
    add_custom_target(solvane_tsan_tests)
endif()

function(solvane_add_lab_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;LAB_ARGS;RESOURCES" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES} ${T_RESOURCES})
    solvane_target_defaults(${T_NAME})
    target_link_libraries(${T_NAME} PRIVATE Qt6::Test labsupport ${T_LIBS})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    # labrun stops the command a little before CTest would, so the lab is
    # always torn down by its own trap.
    math(EXPR inner_timeout "${T_TIMEOUT} - 15")
    add_test(NAME ${T_NAME}
             COMMAND bash ${SOLVANE_LABRUN} --timeout ${inner_timeout} ${T_LAB_ARGS} -- $<TARGET_FILE:${T_NAME}>)
    set(labels lab ${T_LABELS})
    list(REMOVE_DUPLICATES labels)
    set_tests_properties(${T_NAME} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
        TIMEOUT ${T_TIMEOUT}
        LABELS "${labels}")
    if("tsan" IN_LIST labels)
        add_dependencies(solvane_tsan_tests ${T_NAME})
    endif()
endfunction()
