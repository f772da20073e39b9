# Shared build rules: warnings, sanitizers and the one-library-per-folder pattern.

function(tollaven_apply_build_flags)
    add_compile_options(-Wall -Wextra)
    # GCC 12 reports -Wrestrict on some inlined std::string concatenations that cannot overlap
    # (GCC bug 105329, fixed in 13); the warning would break optimised -Werror builds.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        add_compile_options(-Wno-restrict)
    endif()
    if(TOLLAVEN_WERROR)
        add_compile_options(-Werror)
    endif()
    if(TOLLAVEN_SANITIZER STREQUAL "address")
        set(flags -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all
                  -fno-omit-frame-pointer)
    elseif(TOLLAVEN_SANITIZER STREQUAL "thread")
        set(flags -fsanitize=thread -fno-omit-frame-pointer)
    elseif(NOT TOLLAVEN_SANITIZER STREQUAL "")
        message(FATAL_ERROR "Unknown TOLLAVEN_SANITIZER '${TOLLAVEN_SANITIZER}'")
    endif()
    if(flags)
        add_compile_options(${flags})
        add_link_options(${flags})
    endif()
    # libFuzzer only sees the code that carries coverage counters, and the parsers it is meant to
    # reach live in the libraries, not in the small harness files: every target of a fuzz build
    # is instrumented. -O1 keeps the runs fast while the stack traces stay readable.
    if(TOLLAVEN_FUZZ)
        if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
            message(FATAL_ERROR "TOLLAVEN_FUZZ needs clang (CC=clang CXX=clang++)")
        endif()
        add_compile_options(-fsanitize=fuzzer-no-link -O1 -g)
        add_link_options(-fsanitize=fuzzer-no-link)
    endif()
endfunction()

# tollaven_library(<target> [QT] DEPS <libs...>): a static library of every .cpp in the current
# folder and its topic folders (folders, not targets). Headers are included by their path from the
# repository root ("core/url/url_split.h"). QT runs moc over the folder's headers (only the window
# folders may say it).
function(tollaven_library target)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    if(ARG_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
    endif()
endfunction()

# tollaven_tests(<target> [QT] DEPS <libs...>): one GoogleTest binary of every .cpp in the
# current folder and its topic folders, with each test registered in CTest. QT gives the binary the
# window tests' main (offscreen platform, fixed style, font and folders) in place of GoogleTest's.
function(tollaven_tests target)
    cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    add_executable(${target} ${sources})
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
    if(ARG_QT)
        set_target_properties(${target} PROPERTIES AUTOMOC ON)
        set(main qt_test_support GTest::gtest)
    else()
        set(main GTest::gtest_main)
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gmock ${main})
    # The tests find their fixtures under the source folder however the binary is started
    # (tests/support/source_folder.h); only that one file is compiled with it.
    set(source_folder_file ${PROJECT_SOURCE_DIR}/tests/support/source_folder.cpp)
    target_sources(${target} PRIVATE ${source_folder_file})
    set_source_files_properties(${source_folder_file} PROPERTIES COMPILE_DEFINITIONS
                                "TOLLAVEN_BUILT_SOURCE_FOLDER=\"${PROJECT_SOURCE_DIR}\"")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
                         PROPERTIES TIMEOUT 300 ENVIRONMENT "TOLLAVEN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
endfunction()

# tollaven_compile_checks(<name> <source> CASES <number>:<expected>...): calls that must not
# compile. The source (not a .cpp, so that no test binary takes it in) must compile with
# CASE 0, and with each CASE <number> the compiler must refuse it with a message matching
# <expected> (the name of the check that failed).
function(tollaven_compile_checks name source)
    cmake_parse_arguments(ARG "" "" "CASES" ${ARGN})
    set(command ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only -x c++ -I${PROJECT_SOURCE_DIR}
                ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    add_test(NAME ${name}.compiles COMMAND ${command} -DCASE=0)
    foreach(case IN LISTS ARG_CASES)
        string(REGEX REPLACE ":.*" "" number "${case}")
        string(REGEX REPLACE "^[0-9]+:" "" expected "${case}")
        add_test(NAME ${name}.refuses_${number} COMMAND ${command} -DCASE=${number})
        set_tests_properties(${name}.refuses_${number} PROPERTIES PASS_REGULAR_EXPRESSION
                                                                  "${expected}")
    endforeach()
endfunction()
