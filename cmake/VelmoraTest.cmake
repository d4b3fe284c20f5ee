# velmora_add_test(<name> SOURCES ... [LIBS ...] LABELS unit|integration ... [ENVIRONMENT ...] [TIMEOUT s])
#
# One QtTest executable registered with ctest; runs offscreen under a UTF-8
# locale, with the build's program folder at hand for tests that start programs.
# Every test names its tier: "unit" (no server, no token, no programs started,
# no PostgreSQL; `ctest -L unit` is the quick run) or "integration".
function(velmora_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
    set(tiers ${ARG_LABELS})
    list(FILTER tiers INCLUDE REGEX "^(unit|integration)$")
    list(LENGTH tiers tier_count)
    if(NOT tier_count EQUAL 1)
        message(FATAL_ERROR "${name}: LABELS must hold exactly one of unit, integration")
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/bin)
    target_compile_definitions(${name} PRIVATE
        VELMORA_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
        VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        VELMORA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
    add_test(NAME ${name} COMMAND ${name})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}"
        TIMEOUT ${ARG_TIMEOUT}
        LABELS "${ARG_LABELS}")
endfunction()
