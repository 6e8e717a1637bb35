# Run after a test executable is built (cmake -P): lists its GoogleTest
# cases and writes CTEST_FILE, one CTest test per suite named
# <TEST_TARGET>.<Suite> that runs the suite's cases in one process, and one
# test per case for the suites named in PER_CASE.
#
#   -D TEST_TARGET=<name> -D TEST_EXECUTABLE=<file> -D CTEST_FILE=<file>
#   -D TEST_ENVIRONMENT=<list> -D PER_CASE=<suite list>

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE code
                TIMEOUT 60)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${code}):\n${listing}\n${errors}")
endif()

# Bracket arguments keep names with any character intact in the script.
function(quoted out text)
  set(eq "=")
  while(text MATCHES "]${eq}]")
    string(APPEND eq "=")
  endwhile()
  set(${out} "[${eq}[${text}]${eq}]" PARENT_SCOPE)
endfunction()

set(script "")
set(suites "")
set(suite "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # Comments after the names give a parameter's value or a type.
  string(REGEX REPLACE " *#.*$" "" line "${line}")
  if(line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^ ")
    # A suite's line ends in a dot; others are the runner's own words.
    if(NOT line MATCHES "\\.$")
      set(suite "")
      continue()
    endif()
    string(REGEX REPLACE "\\.$" "" suite "${line}")
    if(NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
    endif()
    continue()
  endif()
  string(STRIP "${line}" case)
  if(suite STREQUAL "" OR case MATCHES "^DISABLED_" OR suite MATCHES "^DISABLED_")
    continue()
  endif()
  # A parameterised suite is named by its own name too ("Streams/Mpeg" by "Mpeg").
  string(REPLACE "/" ";" suite_parts "${suite}")
  set(listed FALSE)
  foreach(part IN LISTS suite_parts)
    if("${part}" IN_LIST PER_CASE)
      set(listed TRUE)
    endif()
  endforeach()
  if(listed)
    list(APPEND per_case_cases "${suite}.${case}")
  endif()
endforeach()

set(props "ENVIRONMENT" "${TEST_ENVIRONMENT}")
set(prop_text "")
foreach(p IN LISTS props)
  quoted(q "${p}")
  string(APPEND prop_text " ${q}")
endforeach()

function(emit name filter cost)
  quoted(qname "${name}")
  quoted(qexe "${TEST_EXECUTABLE}")
  quoted(qfilter "--gtest_filter=${filter}")
  string(APPEND script "add_test(${qname} ${qexe} ${qfilter})\n"
                       "set_tests_properties(${qname} PROPERTIES ${prop_text} COST ${cost})\n")
  set(script "${script}" PARENT_SCOPE)
endfunction()

list(REMOVE_DUPLICATES suites)
foreach(suite IN LISTS suites)
  set(any_per_case FALSE)
  foreach(c IN LISTS per_case_cases)
    if(c MATCHES "^([^.]*)\\." AND CMAKE_MATCH_1 STREQUAL suite)
      # The long cases start before the many short suites.
      emit("${TEST_TARGET}.${c}" "${c}" 10)
      set(any_per_case TRUE)
    endif()
  endforeach()
  if(NOT any_per_case)
    emit("${TEST_TARGET}.${suite}" "${suite}.*" 0)
  endif()
endforeach()

file(WRITE "${CTEST_FILE}" "${script}")
