# kivo_library(<name> DIRS <dir>... [LIBS <lib>...] [EXCLUDE <file name>...])
#   One static library from every .cpp of the given folders (relative to the
#   current source dir), leaving out *_test.cpp and *_fuzz.cpp and the files
#   named in EXCLUDE. New files are picked up without editing a CMakeLists.
#   Test fixtures shared by a group's tests (fakes of neighbours, builders)
#   are named *_test_support.cpp: they go into the group's test binary only.
function(kivo_library name)
  cmake_parse_arguments(K "" "" "DIRS;LIBS;EXTRA;EXCLUDE" ${ARGN})
  set(srcs)
  set(tests)
  foreach(d ${K_DIRS})
    # A folder named here that is not there is a typo or a move left half
    # done; either would silently leave code out of the build.
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${d})
      message(FATAL_ERROR "${name}: source folder ${CMAKE_CURRENT_SOURCE_DIR}/${d} does not exist")
    endif()
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${d}/*.c)
    list(APPEND srcs ${s})
  endforeach()
  set(lib_srcs ${srcs})
  list(FILTER lib_srcs EXCLUDE REGEX "_(test|fuzz|test_support)\\.cpp$")
  foreach(x ${K_EXCLUDE})
    list(FILTER lib_srcs EXCLUDE REGEX "/${x}$")
  endforeach()
  set(test_srcs ${srcs})
  list(FILTER test_srcs INCLUDE REGEX "_test(_support)?\\.cpp$")
  if(NOT lib_srcs AND NOT K_EXTRA)
    # A group whose folders have no code yet still gives a library to link.
    set(empty ${CMAKE_BINARY_DIR}/generated/${name}_empty.cpp)
    file(WRITE ${empty} "")
    set(lib_srcs ${empty})
  endif()
  add_library(${name} STATIC ${lib_srcs} ${K_EXTRA})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${K_LIBS} Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY KIVO_TEST_SOURCES_${name} ${test_srcs})
endfunction()

# kivo_tests(<library> [LIBS <extra libs>...] [PER_CASE <suite>...] [PROGRAM <file name>...])
#   One test executable <library>_tests from the library's *_test.cpp files,
#   each GoogleTest suite registered with CTest (see kivo_suite_tests). The
#   test files named in PROGRAM build <library>_program_tests instead: their
#   suites share one run of the whole program inside their process, which
#   tests that start and stop the graphics for each case would pull down.
function(kivo_tests lib)
  cmake_parse_arguments(K "" "" "LIBS;EXTRA;PER_CASE;PROGRAM" ${ARGN})
  if(NOT KIVO_TESTS)
    return()
  endif()
  get_property(test_srcs GLOBAL PROPERTY KIVO_TEST_SOURCES_${lib})
  if(NOT test_srcs)
    return()
  endif()
  set(program_srcs)
  foreach(f ${K_PROGRAM})
    set(found ${test_srcs})
    list(FILTER found INCLUDE REGEX "/${f}$")
    if(NOT found)
      message(FATAL_ERROR "${lib}: no test file ${f}")
    endif()
    list(APPEND program_srcs ${found})
    list(REMOVE_ITEM test_srcs ${found})
  endforeach()
  kivo_test_executable(${lib}_tests ${lib} "${test_srcs}" "${K_EXTRA}" "${K_LIBS}" "${K_PER_CASE}")
  if(program_srcs)
    # The group's shared fixtures serve both.
    set(support ${test_srcs})
    list(FILTER support INCLUDE REGEX "_test_support\\.cpp$")
    list(APPEND program_srcs ${support})
    kivo_test_executable(${lib}_program_tests ${lib} "${program_srcs}" "${K_EXTRA}" "${K_LIBS}" "${K_PER_CASE}")
  endif()
endfunction()

function(kivo_test_executable target lib srcs extra libs per_case)
  # A fixture that several test programs use is compiled once for them all.
  set(own)
  set(fixtures)
  foreach(f ${srcs} ${extra})
    if(f MATCHES "_test_support\\.cpp$")
      string(REPLACE "${CMAKE_SOURCE_DIR}/" "" flat ${f})
      string(REGEX REPLACE "[/.]" "_" flat ${flat})
      set(fixture kivo_fixture_${flat})
      if(NOT TARGET ${fixture})
        add_library(${fixture} OBJECT ${f})
        kivo_test_settings(${fixture} "${lib};${libs}")
      endif()
      list(APPEND fixtures $<TARGET_OBJECTS:${fixture}>)
    else()
      list(APPEND own ${f})
    endif()
  endforeach()
  add_executable(${target} ${own} ${fixtures})
  target_link_libraries(${target} PRIVATE ${lib} ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  kivo_test_settings(${target} "")
  # gtest's header is most of what a test file compiles: parsed once per
  # test program.
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h>)
  kivo_suite_tests(${target} ENVIRONMENT "KIVO_DATA=${CMAKE_SOURCE_DIR}/data" PER_CASE ${per_case})
endfunction()

# The compile settings of test code: a test program's or a shared fixture's
# (which takes the libraries of the first program that uses it).
function(kivo_test_settings target libs)
  if(libs)
    target_link_libraries(${target} PRIVATE ${libs} GTest::gtest GTest::gmock)
  endif()
  # A test's table of cases gives the fields a case needs and leaves the rest
  # zero; elsewhere a field left out of an initialiser must have a default.
  target_compile_options(${target} PRIVATE -Wno-missing-field-initializers)
  target_compile_definitions(${target} PRIVATE KIVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                             KIVO_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(CCACHE_PROGRAM)
    # The compiler cache takes a precompiled header only when told that
    # the files using it neither rely on #defines before it nor on __TIME__.
    set_property(TARGET ${target} PROPERTY CXX_COMPILER_LAUNCHER
                 env CCACHE_SLOPPINESS=pch_defines,time_macros ${CCACHE_PROGRAM})
  endif()
endfunction()

# kivo_suite_tests(<test executable> [ENVIRONMENT <var=value>...] [PER_CASE <suite>...])
#   One CTest test per GoogleTest suite of the executable, found after each
#   build: a process per case costs a sanitizer start-up each and hides state
#   that leaks from one case into the next. A suite named in PER_CASE gets one
#   test per case instead: one whose cases each take long enough that they
#   are better run side by side, or one that needs a fresh process per case.
function(kivo_suite_tests target)
  cmake_parse_arguments(K "" "" "ENVIRONMENT;PER_CASE" ${ARGN})
  set(tests_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake)
  add_custom_command(
    TARGET ${target} POST_BUILD
    BYPRODUCTS ${tests_file}
    COMMAND ${CMAKE_COMMAND} -D TEST_TARGET=${target} -D TEST_EXECUTABLE=$<TARGET_FILE:${target}>
            -D CTEST_FILE=${tests_file} -D "TEST_ENVIRONMENT=${K_ENVIRONMENT}" -D "PER_CASE=${K_PER_CASE}"
            -P ${KIVO_SUITE_TESTS_SCRIPT}
    VERBATIM)
  set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
  file(WRITE ${include_file}
       "if(EXISTS \"${tests_file}\")\n  include(\"${tests_file}\")\nelse()\n"
       "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
set(KIVO_SUITE_TESTS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KivoSuiteTests.cmake)

# kivo_command_test(<name> COST <n> TIMEOUT <seconds> [SKIPPABLE] [X11] [DATA]
#                   [ENVIRONMENT <var=value>...] COMMAND <word>...)
#   A CTest test that runs a command line: a script over the whole program,
#   or an X server around a test binary. SKIPPABLE: exit code 77 means a tool
#   it needs is missing. X11: the test may talk to the X server it runs under
#   (KIVO_TEST_X11=1). DATA: the source tree's data folder is KIVO_DATA. The
#   leak check reads the program's suppressions unless ENVIRONMENT sets
#   LSAN_OPTIONS itself.
function(kivo_command_test name)
  cmake_parse_arguments(K "SKIPPABLE;X11;DATA" "COST;TIMEOUT" "ENVIRONMENT;COMMAND" ${ARGN})
  if(NOT KIVO_TESTS)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${K_COMMAND})
  set(env)
  if(K_X11)
    list(APPEND env KIVO_TEST_X11=1)
  endif()
  if(K_DATA)
    list(APPEND env KIVO_DATA=${CMAKE_SOURCE_DIR}/data)
  endif()
  list(APPEND env ${K_ENVIRONMENT})
  if(NOT env MATCHES "LSAN_OPTIONS=")
    list(APPEND env LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tools/lsan-suppressions.txt)
  endif()
  set_tests_properties(${name} PROPERTIES COST ${K_COST} TIMEOUT ${K_TIMEOUT} ENVIRONMENT "${env}")
  if(K_SKIPPABLE)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# The clang++ that builds the fuzz targets, in KIVO_FUZZ_CXX (unset when
# there is none).
macro(kivo_find_fuzz_compiler)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(KIVO_FUZZ_CXX ${CMAKE_CXX_COMPILER})
  else()
    find_program(KIVO_FUZZ_CXX NAMES clang++ clang++-16 clang++-15 clang++-14)
  endif()
endmacro()

# Into <result>: whether <name>_fuzz is built, KIVO_FUZZ on and a clang++
# at hand (KIVO_FUZZ_CXX); <caller> says so when there is none.
macro(kivo_fuzz_wanted result caller name)
  set(${result} OFF)
  if(KIVO_FUZZ)
    kivo_find_fuzz_compiler()
    if(KIVO_FUZZ_CXX)
      set(${result} ON)
    else()
      message(STATUS "${caller}: no clang++, ${name}_fuzz is not built")
    endif()
  endif()
endmacro()

# Appends to the list <var> the sources (paths from the top of the tree) and
# the generated files (paths from the build tree) of a fuzz target.
function(kivo_fuzz_append_sources var sources generated)
  set(srcs ${${var}})
  foreach(s ${sources})
    list(APPEND srcs ${CMAKE_SOURCE_DIR}/${s})
  endforeach()
  foreach(s ${generated})
    list(APPEND srcs ${CMAKE_BINARY_DIR}/${s})
  endforeach()
  # A source that a target lists and the message modules bring is compiled once.
  list(REMOVE_DUPLICATES srcs)
  set(${var} ${srcs} PARENT_SCOPE)
endfunction()

# The CTest test that runs a fuzz target for 20 seconds over a scratch corpus
# and the seeds.
function(kivo_fuzz_test name out seeds_dir)
  if(NOT KIVO_TESTS)
    return()
  endif()
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/${name}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  set(seeds)
  if(seeds_dir)
    set(seeds ${CMAKE_SOURCE_DIR}/${seeds_dir})
  endif()
  add_test(NAME ${name}_fuzz
           COMMAND ${out} -max_total_time=20 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   ${corpus} ${seeds})
  # Each runs for its full 20 seconds: started before the short suites.
  set_tests_properties(${name}_fuzz PROPERTIES TIMEOUT 120 COST 20)
endfunction()

# kivo_fuzz(<name> SOURCES <file>... [GENERATED <file>...] [MESSAGES] [SEEDS <dir>] [LINK <flag>...])
#   A libFuzzer target <name>_fuzz, with KIVO_FUZZ on and clang++ at hand.
#   clang++ builds it straight from the listed sources (paths from the top of
#   the tree; GENERATED ones from the build tree), whatever compiler builds
#   the rest, so its sanitizer runtime never meets another compiler's and
#   the main build keeps its own flags. List the sources the target needs
#   and no more: a fuzz target that links a whole library links SDL and
#   Cairo too. LINK names the system libraries the sources call (-ljpeg).
#   MESSAGES: the sources print through the message hooks, so the message
#   and memory modules and the generated catalogue come with them.
#   A CTest test runs it for 20 seconds over a scratch corpus and the seeds.
function(kivo_fuzz name)
  cmake_parse_arguments(K "MESSAGES" "SEEDS" "SOURCES;GENERATED;LINK" ${ARGN})
  kivo_fuzz_wanted(wanted kivo_fuzz ${name})
  if(NOT wanted)
    return()
  endif()
  if(K_MESSAGES)
    list(APPEND K_SOURCES support/util/mem.cpp support/util/msg.cpp support/util/msg_box.cpp support/util/text_util.cpp)
    list(APPEND K_GENERATED generated/msg_catalogue_data.cpp)
  endif()
  set(srcs)
  kivo_fuzz_append_sources(srcs "${K_SOURCES}" "${K_GENERATED}")
  set(out ${CMAKE_BINARY_DIR}/fuzz/${name}_fuzz)
  add_custom_command(
    OUTPUT ${out}
    COMMAND ${KIVO_FUZZ_CXX} -std=c++20 -g -O1 -fno-omit-frame-pointer
            -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
            -Wall -Wextra -Wno-unused-parameter
            -I${CMAKE_SOURCE_DIR} ${srcs} ${K_LINK} -o ${out}
    DEPENDS ${srcs}
    COMMENT "Building the fuzz target ${name}_fuzz with clang"
    VERBATIM)
  add_custom_target(${name}_fuzz ALL DEPENDS ${out})
  kivo_fuzz_test(${name} ${out} "${K_SEEDS}")
endfunction()

# kivo_fuzz_system(<name> SOURCES <file>... DIRS <dir>... [GENERATED <file>...]
#                  [PKG <pkg-config prefix>...] [LINK <flag or file>...] [SEEDS <dir>])
#   A libFuzzer target over much of the system: every library source of the
#   given folders (paths from the top of the tree) besides the listed files.
#   Each source is compiled by clang++ on its own (through the compiler
#   cache when there is one), so a change rebuilds only what it touches.
#   The targets are only recorded here: kivo_fuzz_system_targets, called once
#   after every folder is read, builds them all from one set of objects, so a
#   source that several targets share is compiled once.
function(kivo_fuzz_system name)
  cmake_parse_arguments(K "" "SEEDS" "SOURCES;DIRS;GENERATED;PKG;LINK" ${ARGN})
  kivo_fuzz_wanted(wanted kivo_fuzz_system ${name})
  if(NOT wanted)
    return()
  endif()
  set(srcs)
  foreach(d ${K_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(FILTER s EXCLUDE REGEX "_(test|fuzz|test_support)\\.cpp$")
    list(APPEND srcs ${s})
  endforeach()
  kivo_fuzz_append_sources(srcs "${K_SOURCES}" "${K_GENERATED}")
  set(cflags)
  set(ldflags)
  foreach(p ${K_PKG})
    list(APPEND cflags ${${p}_CFLAGS})
    list(APPEND ldflags ${${p}_LDFLAGS})
  endforeach()
  # Packages share include folders, and a folder may or may not know a
  # package's flags: the same flags once each, whatever the folder, let
  # targets share objects.
  list(REMOVE_DUPLICATES cflags)
  set_property(GLOBAL APPEND PROPERTY KIVO_FUZZ_SYSTEM_TARGETS ${name})
  set_property(GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_SOURCES ${srcs})
  set_property(GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_CFLAGS ${cflags})
  set_property(GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_LINK ${K_LINK} ${ldflags})
  set_property(GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_SEEDS ${K_SEEDS})
endfunction()

# kivo_fuzz_system_targets()
#   Builds the targets kivo_fuzz_system recorded. Called once from the top
#   directory after all others, where the objects and the targets that use
#   them all live. Objects are keyed by source and compile flags: one object
#   per source for every target that compiles it the same way.
function(kivo_fuzz_system_targets)
  get_property(names GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_TARGETS)
  set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=undefined)
  set(made)
  foreach(name ${names})
    get_property(srcs GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_SOURCES)
    get_property(cflags GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_CFLAGS)
    get_property(link GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_LINK)
    get_property(seeds GLOBAL PROPERTY KIVO_FUZZ_SYSTEM_${name}_SEEDS)
    string(MD5 flags_key "${cflags}")
    string(SUBSTRING ${flags_key} 0 8 flags_key)
    set(objdir ${CMAKE_BINARY_DIR}/fuzz/system_objects_${flags_key})
    file(MAKE_DIRECTORY ${objdir})
    set(objs)
    foreach(src ${srcs})
      string(REPLACE "${CMAKE_SOURCE_DIR}/" "" flat ${src})
      string(REPLACE "${CMAKE_BINARY_DIR}/" "" flat ${flat})
      string(REPLACE "/" "_" flat ${flat})
      set(obj ${objdir}/${flat}.o)
      if(NOT obj IN_LIST made)
        add_custom_command(
          OUTPUT ${obj}
          COMMAND ${CCACHE_PROGRAM} ${KIVO_FUZZ_CXX} -std=c++20 -g -O1 -fno-omit-frame-pointer
                  -fsanitize=fuzzer-no-link ${sanitize} -w -I${CMAKE_SOURCE_DIR} ${cflags}
                  -MD -MF ${obj}.d -c ${src} -o ${obj}
          DEPENDS ${src}
          DEPFILE ${obj}.d
          VERBATIM)
        list(APPEND made ${obj})
      endif()
      list(APPEND objs ${obj})
    endforeach()
    set(out ${CMAKE_BINARY_DIR}/fuzz/${name}_fuzz)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${KIVO_FUZZ_CXX} -fsanitize=fuzzer ${sanitize} ${objs} -o ${out} ${link}
              -lpthread -ldl
      DEPENDS ${objs}
      COMMENT "Linking the fuzz target ${name}_fuzz with clang"
      VERBATIM)
    add_custom_target(${name}_fuzz ALL DEPENDS ${out})
    kivo_fuzz_test(${name} ${out} "${seeds}")
  endforeach()
endfunction()

# Every folder of the run-time below the action routines, for fuzz targets
# that build the whole system from source with clang: a new folder of code
# goes here once.
set(KIVO_SYSTEM_FUZZ_DIRS
    channels/table channels/dde channels/comm
    display/model display/media display/update display/plugs display/input display/frames display/raster
    display/classes display/classes/field display/classes/text_field display/classes/plot display/start
    graphics/gil graphics/kxgl graphics/kxgl/wingdi graphics/kxgl/opengl graphics/kxgl/postscript
    graphics/gl2win graphics/fnt graphics/freetype graphics/microtype graphics/port kernel/main kernel/atn kernel/events kernel/input kernel/shell
    support/util support/osi support/mosk support/data_set support/polygon_util support/tri support/sim_util
    platform/win platform/gdi platform/gl platform/os platform/ufst platform/dde)
# What they link besides (OpenGL is loaded when first used).
set(KIVO_SYSTEM_FUZZ_LINK -lfreetype)
