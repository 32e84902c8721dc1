# libFuzzer support (clang only, -DSOLVANE_BUILD_FUZZ=ON).
#
# solvane_add_fuzz_target(<name> [LIBS <targets...>])
#
# Builds <name> from <name>.cpp in the calling folder, a libFuzzer executable
# (it defines LLVMFuzzerTestOneInput, libFuzzer supplies main) that links
# devicelib plus LIBS. Its seed corpus is the folder corpus/<name>/ beside
# the source: golden packets of the unit tests, one raw file each.
# scripts/test-stages/fuzz.sh runs every target listed here for a bounded time.
set(SOLVANE_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined)
# Everything the fuzz targets link (devicelib and friends) is instrumented for
# coverage and built with the same sanitizers, but without libFuzzer's main.
set(SOLVANE_FUZZ_LIBRARY_FLAGS -fsanitize=fuzzer-no-link,address,undefined
    -fno-sanitize-recover=undefined -fno-omit-frame-pointer)

function(solvane_add_fuzz_target name)
    cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
    add_executable(${name} ${name}.cpp)
    solvane_target_defaults(${name})
    target_compile_options(${name} PRIVATE ${SOLVANE_FUZZ_FLAGS})
    target_link_options(${name} PRIVATE ${SOLVANE_FUZZ_FLAGS})
    target_link_libraries(${name} PRIVATE devicelib ${F_LIBS})
    add_dependencies(solvane_fuzzers ${name})
    set_property(GLOBAL APPEND PROPERTY SOLVANE_FUZZ_TARGETS ${name})
    set_property(GLOBAL APPEND PROPERTY SOLVANE_FUZZ_CORPORA ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
endfunction()

# Writes <build>/fuzz-targets.txt: one line per target, "<executable> <seed corpus folder>".
function(solvane_write_fuzz_manifest)
    get_property(targets GLOBAL PROPERTY SOLVANE_FUZZ_TARGETS)
    get_property(corpora GLOBAL PROPERTY SOLVANE_FUZZ_CORPORA)
    set(content "")
    foreach(target corpus IN ZIP_LISTS targets corpora)
        string(APPEND content "$<TARGET_FILE:${target}> ${corpus}\n")
    endforeach()
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/fuzz-targets.txt CONTENT "${content}")
endfunction()
