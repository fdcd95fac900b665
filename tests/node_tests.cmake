# The core's test suites in the web build: the same test files, built by em++ against the
# web build's layers and run under node (build-web/tests/dovra_tests.js). The native build's
# test `core_tests_under_node` runs them when they are built.
#
# gtest and gmock from Debian's googletest source package (/usr/src/googletest), compiled
# by em++ with the rest; nothing is downloaded.
set(DOVRA_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "googletest's sources (Debian: googletest)")
if(NOT EXISTS "${DOVRA_GOOGLETEST_SOURCE}/CMakeLists.txt")
  message(FATAL_ERROR "No googletest sources in ${DOVRA_GOOGLETEST_SOURCE}: apt-get install googletest")
endif()
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${DOVRA_GOOGLETEST_SOURCE} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

# Test files that can't be built for the web, and why. They stay in the native suite.
set(DOVRA_NOT_ON_NODE
  # The program's commands and front ends: their cases run the `dovra` program in a child
  # process (fork and exec) or call the commands (app/commands.cpp); the web build has
  # neither (its front end is the page) and node's module can't fork.
  "app/[a-z_]*_test\\.cpp"
  # The desktop painter and its fonts (SDL2, SDL_ttf, fontconfig) are not in the web build:
  # the browser's canvas draws there.
  "render/fonts_test\\.cpp" "render/screenshots_test\\.cpp"
  # One case checks the desktop painter's caches (see above); the rest of the draw list is
  # tested natively and, in the page, by the browser test.
  "render/draw_list_test\\.cpp"
  # Speech is espeak-ng's in the program; the page speaks with the browser's synthesis.
  "platform/speech_test\\.cpp")
foreach(pattern IN LISTS DOVRA_NOT_ON_NODE)
  list(FILTER DOVRA_TEST_SOURCES EXCLUDE REGEX "/tests/${pattern}$")
endforeach()

# Cases in the files that are built that can't pass under node, and why (gtest filter
# patterns). They stay in the native suite.
set(DOVRA_CASES_NOT_ON_NODE
  # They run the `dovra` program (or a process that is killed) in a child process.
  "PrefsTest.KilledProcessKeepsOnlySavedWrites" "PrefsTest.CommandLine*" "LogTest.ProgramLogFileOption"
  "ContentCheck.BundledContentPasses" "ContentCheck.ProgramReportsErrorsWithExitStatusOne"
  "Explore.CommandOnTheBundledStoryAndOnAFaultyOne" "Explore.BundledStoryWalksAlikeByItsOwnRuleAndByTheBuiltInTables"
  "HostileContent.DeepSceneIsReportedByCheckAndInspectWithoutACrash"
  "InspectCommand.*"
  # The desktop's link opener, a program started without a shell; the page opens links in
  # a browser tab instead.
  "DeviceTest.EnabledOpenerGetsTheUrlAsOneArgumentWithoutAShell" "DeviceTest.MissingOpenerIsOneErrorLine"
  "DeviceTest.ShareFileIsWrittenWholeAndHandedToTheDesktop"
  # Screen capture (the test panel's screenshot) is the desktop painter's offscreen picture;
  # the web build has no capture.
  "TestPanel.ClearingTheStoreGoesBackToAFirstRunAndKeepsTheFiles" "TestPanel.ScreenshotIsAPngOfTheScreensSizeInTheDataFolder"
  # The font check is the desktop's (`dovra check`, fontconfig): the page draws with the
  # visitor's fonts and the browser's fallbacks, and has no font list to check against
  # (platform/font_coverage_web.cpp).
  "FontCheck.ReportsALanguageItsFontsDoNotCover")

add_executable(dovra_tests ${DOVRA_TEST_SOURCES})
target_link_libraries(dovra_tests PRIVATE dovracore GTest::gtest GTest::gmock)
target_compile_definitions(dovra_tests PRIVATE
  DOVRA_FIXTURES="${CMAKE_CURRENT_SOURCE_DIR}/fixtures"
  DOVRA_BINARY="")
# node's own file system (NODERAWFS): the tests read content/ and the fixtures where they
# are and write their temporary folders in the machine's. Compiled at once, not
# asynchronously: this emscripten's asynchronous loader trips over node's built-in fetch.
target_link_options(dovra_tests PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sWASM_ASYNC_COMPILATION=0
                    -sEXIT_RUNTIME=1)
set_target_properties(dovra_tests PROPERTIES SUFFIX ".js")

list(JOIN DOVRA_CASES_NOT_ON_NODE ":" excluded)
set(DOVRA_NODE_FILTER "*")
if(excluded)
  set(DOVRA_NODE_FILTER "*-${excluded}")
endif()
# The runner (tests/web/node_tests.js) reads the filter beside the module.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/dovra_tests.filter "${DOVRA_NODE_FILTER}\n")
