# The web player's build (emcmake, ./setup.sh --web). The C and C++ libraries the core links
# come from tools/web-deps.sh (Debian source packages built for WebAssembly); the host's
# libraries and headers must not reach this compiler.
set(DOVRA_WEB_DEPS "${CMAKE_CURRENT_SOURCE_DIR}/build-web-deps" CACHE PATH
    "Where tools/web-deps.sh built the web libraries")
if(NOT EXISTS "${DOVRA_WEB_DEPS}/stamp")
  message(FATAL_ERROR "The web libraries are not built: run tools/web-deps.sh (./setup.sh --web does)")
endif()

# Desktop files (relative to src/, regular expressions) the web build leaves out: their
# services come from the browser (*_web.cpp) or belong to the desktop program alone.
set(DOVRA_DESKTOP_ONLY
  "platform/audio_device\\.cpp" "platform/font_coverage\\.cpp" "platform/speech\\.cpp"
  "render/fonts\\.cpp" "render/painter\\.cpp"
  "app/cmd_[a-z_]*\\.cpp" "app/commands\\.cpp" "app/window_player\\.cpp" "app/screen_view\\.cpp"
  "app/editor_view\\.cpp" "app/tour\\.cpp" "app/layout_check\\.cpp")

add_library(dovra_web_libs INTERFACE)
target_include_directories(dovra_web_libs SYSTEM INTERFACE "${DOVRA_WEB_DEPS}/include"
                           "${DOVRA_WEB_DEPS}/include/fribidi")
target_link_libraries(dovra_web_libs INTERFACE "${DOVRA_WEB_DEPS}/lib/libpugixml.a"
                      "${DOVRA_WEB_DEPS}/lib/libfribidi.a" "${DOVRA_WEB_DEPS}/lib/libsqlite3.a"
                      "${DOVRA_WEB_DEPS}/lib/libpng.a" "${DOVRA_WEB_DEPS}/lib/libz.a")

# Content errors are exceptions inside the readers: without exception support they would
# abort the module. Awaiters that hand over a coroutine_handle need wasm tail calls.
add_compile_options(-fwasm-exceptions -mtail-call -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -mtail-call -sALLOW_MEMORY_GROWTH=1)

# build-web/: index.html, page.js (the canvas, input, audio and storage of the page),
# dovra.js + dovra.wasm (the engine), content.data + content.json (the bundled content,
# packed), manifest.json, the icons, sw.js (the offline copy) and the .gz/.br of each file a
# server sends compressed: web/pack.js makes all but the engine.
function(dovra_web_page)
  add_executable(dovra src/app/main_web.cpp)
  target_link_libraries(dovra PRIVATE dovracore)
  target_link_options(dovra PRIVATE
    -lidbfs.js -sFORCE_FILESYSTEM=1 -sMODULARIZE=0 -sENVIRONMENT=web
    "-sEXPORTED_RUNTIME_METHODS=['FS','UTF8ToString','ccall','addRunDependency','removeRunDependency']")
  set_target_properties(dovra PROPERTIES SUFFIX ".js")
  find_program(DOVRA_PACK_NODE node REQUIRED)
  file(GLOB_RECURSE content CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/Dovra/*")
  set(page_files index.html page.js voice.js sw.js manifest.json icon-192.png icon-512.png pack.js)
  list(TRANSFORM page_files PREPEND "${CMAKE_SOURCE_DIR}/web/")
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/sw.js" "${CMAKE_BINARY_DIR}/content.data"
    COMMAND "${DOVRA_PACK_NODE}" "${CMAKE_SOURCE_DIR}/web/pack.js"
            --content "${CMAKE_SOURCE_DIR}/content/Dovra" --out "${CMAKE_BINARY_DIR}"
    DEPENDS dovra ${content} ${page_files}
    COMMENT "Packing the web page")
  add_custom_target(dovra_web_site ALL DEPENDS "${CMAKE_BINARY_DIR}/sw.js" "${CMAKE_BINARY_DIR}/content.data")
endfunction()
