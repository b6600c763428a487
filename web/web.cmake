# The web edition: build-web/ with index.html, quorvex.js, quorvex.wasm, the
# data package (quorvex.data, loaded by quorvex-data.js), the app's manifest,
# icons and service worker, and compressed copies of each for the server.
# Configured by `make web` with emcmake; QUORVEX_DATA_DIR names the native
# build whose generators made SPHERE2.S3D and basics.plt, and whose recorder
# draws the frame the icons are made from.
set(QUORVEX_DATA_DIR "" CACHE PATH "Folder holding SPHERE2.S3D and basics.plt (a native build)")
if(NOT EXISTS "${QUORVEX_DATA_DIR}/SPHERE2.S3D" OR NOT EXISTS "${QUORVEX_DATA_DIR}/basics.plt"
   OR NOT EXISTS "${QUORVEX_DATA_DIR}/quorvex-record")
  message(FATAL_ERROR "QUORVEX_DATA_DIR must name a native build holding SPHERE2.S3D, basics.plt and quorvex-record")
endif()
find_program(QUORVEX_CONVERT convert REQUIRED)  # ImageMagick, for the icons

# A pixel's history is told as the tools tell it (tools/why.cpp).
add_executable(quorvex-web ${PROJECT_SOURCE_DIR}/app/web_main.cpp ${PROJECT_SOURCE_DIR}/tools/why.cpp)
target_include_directories(quorvex-web PRIVATE ${PROJECT_SOURCE_DIR}/tools)
target_link_libraries(quorvex-web PRIVATE quorvex_app quorvex_web_backend)
set_target_properties(quorvex-web PROPERTIES OUTPUT_NAME quorvex SUFFIX .js RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(web_library ${PROJECT_SOURCE_DIR}/platform/web/web_library.js)
# No main: the page starts each run with quorvex_web_run. Asyncify lets the
# wait for the next tick return to the browser; only the direct calls down
# to that wait need its bookkeeping (no function pointer leads there), which
# keeps the program a third smaller and faster. The memory never grows, so
# the page's views of it stay valid.
target_link_options(quorvex-web PRIVATE
  -sENVIRONMENT=web -sASYNCIFY -sASYNCIFY_IGNORE_INDIRECT=1 -sFORCE_FILESYSTEM=1 -sINITIAL_MEMORY=16MB
  -sMALLOC=emmalloc  # the small allocator: the demo allocates only at start
  -sEXPORTED_FUNCTIONS=_quorvex_web_run,_quorvex_web_input,_quorvex_web_script,_quorvex_web_replay_left,_quorvex_web_frame_cost,_quorvex_web_heap_in_use,_quorvex_web_view,_quorvex_web_why -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString
  --js-library ${web_library})
set_property(TARGET quorvex-web APPEND PROPERTY LINK_DEPENDS ${web_library})

# The data files as one package the page loads before the program.
set(packager ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/quorvex.data ${CMAKE_BINARY_DIR}/quorvex-data.js
  COMMAND python3 ${packager} quorvex.data --preload ${QUORVEX_DATA_DIR}/SPHERE2.S3D@/SPHERE2.S3D
          ${QUORVEX_DATA_DIR}/basics.plt@/basics.plt --js-output=quorvex-data.js > /dev/null
  DEPENDS ${QUORVEX_DATA_DIR}/SPHERE2.S3D ${QUORVEX_DATA_DIR}/basics.plt
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  COMMENT "Packing SPHERE2.S3D and basics.plt")
set(web ${PROJECT_SOURCE_DIR}/web)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/favicon.ico ${CMAKE_BINARY_DIR}/icon-180.png ${CMAKE_BINARY_DIR}/icon-192.png
         ${CMAKE_BINARY_DIR}/icon-512.png ${CMAKE_BINARY_DIR}/icon-maskable-512.png
         ${CMAKE_BINARY_DIR}/screenshot-1280x960.png
  COMMAND ${CMAKE_COMMAND} -E env CONVERT=${QUORVEX_CONVERT} ${web}/icons.sh ${QUORVEX_DATA_DIR} ${CMAKE_BINARY_DIR}
  DEPENDS ${web}/icons.sh ${QUORVEX_DATA_DIR}/quorvex-record ${QUORVEX_DATA_DIR}/SPHERE2.S3D
          ${QUORVEX_DATA_DIR}/basics.plt
  COMMENT "Drawing the icons and the screenshot from a frame of the demo")
# Last: the page (with the files' sizes), the manifest, the service worker
# (named after a hash of every file it keeps) and the compressed copies.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/index.html
  # Not outputs: make would touch them after, and the server would take
  # their compressed copies for stale ones.
  BYPRODUCTS ${CMAKE_BINARY_DIR}/sw.js ${CMAKE_BINARY_DIR}/quorvex.webmanifest
  COMMAND python3 ${web}/seal.py ${web} ${CMAKE_BINARY_DIR}
  DEPENDS quorvex-web ${CMAKE_BINARY_DIR}/quorvex.data ${CMAKE_BINARY_DIR}/quorvex-data.js
          ${CMAKE_BINARY_DIR}/favicon.ico ${CMAKE_BINARY_DIR}/icon-192.png
          ${web}/seal.py ${web}/index.html ${web}/sw.js ${web}/quorvex.webmanifest
  COMMENT "Sealing the web edition")
add_custom_target(quorvex_web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
