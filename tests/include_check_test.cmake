# The include check (cmake/include_check.cmake) over two small trees with the layers of
# fixtures/include_check/layers.cmake: one whose includes all keep the rules, which passes
# silently, and one with a broken rule in each file, whose report must name exactly those
# includes, each with its line and rule, and the allowed use no file makes.
#   cmake -DPROJECT_DIR=<the project> -P tests/include_check_test.cmake
cmake_minimum_required(VERSION 3.25)
set(check ${PROJECT_DIR}/cmake/include_check.cmake)
set(fixture ${PROJECT_DIR}/tests/fixtures/include_check)

function(run_check tree out_code out_lines)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${fixture}/${tree} -DLAYERS_FILE=${fixture}/layers.cmake
                          -P ${check}
                  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
  string(REPLACE "\n" ";" lines "${out}")
  list(FILTER lines INCLUDE REGEX "^(src/|note:)")
  set(${out_code} ${code} PARENT_SCOPE)
  set(${out_lines} "${lines}" PARENT_SCOPE)
  message(STATUS "${tree}: exit ${code}\n${out}")
endfunction()

set(failures "")

run_check(good code lines)
if(NOT code EQUAL 0 OR lines)
  list(APPEND failures "the good tree should pass with nothing to report")
endif()

set(expected
  "src/cast/actor.cpp:2: includes \"menus/menu.h\": cast/ may include no other directory of its layer (parts) (DOVRA_USES_cast)"
  "src/engine/clock.h:2: includes \"model/book.h\": model/ is in the layer model, above engine, which includes no other layer"
  "src/menus/menu.cpp:3: includes \"../front/main.h\": write it from src/, as \"directory/file.h\", so that its layer shows"
  "src/menus/menu.cpp:4: includes \"shop/till.h\": menus/ may include, of its layer (parts), only cast/ and voice/ (DOVRA_USES_menus)"
  "src/model/book.cpp:3: includes \"front/main.h\": front/ is in the layer front, above model, which may include only the layers engine"
  "src/model/book.h:3: includes \"cast/actor.h\": cast/ is in the layer parts, above model, which may include only the layers engine"
  "note: menus may use voice (DOVRA_USES_menus), and no file of menus/ includes it: the rule can go")
run_check(bad code lines)
if(code EQUAL 0)
  list(APPEND failures "the bad tree should fail the check")
endif()
foreach(line IN LISTS expected)
  if(NOT line IN_LIST lines)
    list(APPEND failures "missing from the report: ${line}")
  endif()
endforeach()
foreach(line IN LISTS lines)
  if(NOT line IN_LIST expected)
    list(APPEND failures "reported but not expected: ${line}")
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "include check:\n  ${text}")
endif()
