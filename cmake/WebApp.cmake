# The page: the game's module (game.js + game.wasm), its content packed into game.data, and the
# page's own files from web/, gathered into SATCHEL_WEB_OUT with a service worker whose cache name
# is the build's own, so a new build replaces the cached files whole.
set(SATCHEL_WEB_OUT ${CMAKE_BINARY_DIR}/web CACHE PATH "Where the page is gathered")
add_executable(game apps/game/main.cpp apps/game/PlayLoop.cpp apps/game/Options.cpp apps/game/ContentWatch.cpp)
target_link_libraries(game PRIVATE gamecode CLI11::CLI11)
set_target_properties(game PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${SATCHEL_WEB_OUT})
file(GLOB_RECURSE SATCHEL_CONTENT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
# Each content file by name, in sorted order: given the folder, the packer takes its files in the
# order the file system lists them, which differs between two checkouts of the same sources, and
# so would game.data and the offline cache's name.
# A WAV that a recipe of a .synth file beside it makes stays out: the game makes it from the recipe
# (engine/audio/AudioClip.cpp), which is a few hundred bytes where the WAV is tens of kilobytes. A
# WAV of no recipe (a designer's own) is packed as it is.
foreach(synth ${SATCHEL_CONTENT_FILES})
  if(synth MATCHES "\\.synth$")
    get_filename_component(dir ${synth} DIRECTORY)
    file(READ ${synth} doc)
    string(JSON count ERROR_VARIABLE err LENGTH "${doc}" sounds)
    if(err)
      message(FATAL_ERROR "${synth}: ${err}")
    endif()
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON name MEMBER "${doc}" sounds ${i})
        list(REMOVE_ITEM SATCHEL_CONTENT_FILES ${dir}/${name}.wav)
      endforeach()
    endif()
  endif()
endforeach()
set(SATCHEL_CONTENT_PRELOAD "")
foreach(f ${SATCHEL_CONTENT_FILES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/content ${f})
  list(APPEND SATCHEL_CONTENT_PRELOAD "SHELL:--preload-file ${f}@/content/${rel}")
endforeach()
target_link_options(game PRIVATE ${SATCHEL_WEB_LINK}
  ${SATCHEL_CONTENT_PRELOAD}
  -sMODULARIZE=0 -sINVOKE_RUN=1 -sFORCE_FILESYSTEM=1
  "-sEXPORTED_FUNCTIONS=_main,_satchel_dump,_satchel_quit"
  "-sEXPORTED_RUNTIME_METHODS=UTF8ToString"
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/pre.js"
  ${SATCHEL_WEB_LINK_EXTRA})
# The names of game.wasm's functions, for scripts/wasm-size.py; kept beside the build, not the page.
target_link_options(game PRIVATE --emit-symbol-map)
# binaryen's size passes once more over the finished module (Debian's binaryen, which emscripten
# runs too): emcc's own round comes before the JS glue's unused imports and exports are cut, and
# what that cut leaves dead or foldable goes only in a round after it. The features are the ones
# emcc's output uses. The passes renumber the functions, so the module the symbol map names is kept
# beside it: scripts/wasm-size.py build/wasm/game.linked.wasm build/wasm/game.js.symbols.
find_program(SATCHEL_WASM_OPT wasm-opt REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(TARGET game POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E rename ${SATCHEL_WEB_OUT}/game.js.symbols ${CMAKE_BINARY_DIR}/game.js.symbols
  COMMAND ${CMAKE_COMMAND} -E rename ${SATCHEL_WEB_OUT}/game.wasm ${CMAKE_BINARY_DIR}/game.linked.wasm
  COMMAND ${SATCHEL_WASM_OPT} --mvp-features --enable-mutable-globals -Oz --converge
    ${CMAKE_BINARY_DIR}/game.linked.wasm -o ${SATCHEL_WEB_OUT}/game.wasm)
set_property(TARGET game APPEND PROPERTY LINK_DEPENDS ${SATCHEL_CONTENT_FILES} ${CMAKE_SOURCE_DIR}/web/pre.js)

file(GLOB SATCHEL_PAGE_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/*)
# Node (emscripten's own, which its toolchain file found) compresses the page.
find_program(SATCHEL_NODE NAMES node nodejs REQUIRED NO_CMAKE_FIND_ROOT_PATH HINTS ${NODE_JS_EXECUTABLE})
# Every build: a few copies and hashes, so a change to the page alone reaches it too.
add_custom_target(page ALL
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/web -DOUT=${SATCHEL_WEB_OUT} -DNODE=${SATCHEL_NODE}
    -DCOMPRESS=${CMAKE_SOURCE_DIR}/scripts/compress-page.mjs -P ${CMAKE_SOURCE_DIR}/cmake/WebPage.cmake
  DEPENDS game SOURCES ${SATCHEL_PAGE_FILES})

# The shortest float text, built for wasm and run under node (tests/web/shortest_text.cpp): ctest
# compares its output with the native build's. Node 20 needs fetch off for emscripten 3.1.6 output.
add_executable(shortest_text ${CMAKE_SOURCE_DIR}/tests/web/shortest_text.cpp)
target_link_libraries(shortest_text PRIVATE engine)
set_target_properties(shortest_text PROPERTIES SUFFIX ".js")
target_link_options(shortest_text PRIVATE -fexceptions -sENVIRONMENT=node -sALLOW_MEMORY_GROWTH=1)
