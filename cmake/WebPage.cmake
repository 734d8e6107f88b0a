# Copies the page's files beside the module and writes the service worker with the build's cache
# name: a hash of every file it caches, so any change makes a new cache and the old one is dropped,
# and the same files always give the same name (returning players keep what they have).
# Then each file the page serves gets its precompressed .br and .gz beside it (NODE runs
# scripts/compress-page.mjs), remade only when the file is newer.
#   cmake -DSRC=web -DOUT=<page> -DNODE=<node> -DCOMPRESS=<compress-page.mjs> -P WebPage.cmake
file(GLOB page RELATIVE ${SRC} ${SRC}/*)
list(REMOVE_ITEM page sw.js pre.js)
foreach(f ${page})
  configure_file(${SRC}/${f} ${OUT}/${f} COPYONLY)
endforeach()
# The packer stamps game.js with a random id of game.data (for a cache of its own, unused here), so
# each link would give another game.js, and returning players would download everything again
# after a rebuild of the same sources: the id is made from game.data's hash instead, which keeps
# its meaning (the same id for the same data).
if(EXISTS ${OUT}/game.js AND EXISTS ${OUT}/game.data)
  file(READ ${OUT}/game.js js)
  string(REGEX MATCH "package_uuid\"?: *\"[0-9a-f-]+\"" stamp "${js}")
  if(stamp)
    file(SHA256 ${OUT}/game.data h)
    string(REGEX REPLACE "^(........)(....)(....)(....)(............).*" "\\1-\\2-\\3-\\4-\\5" id ${h})
    string(REGEX REPLACE "\"[0-9a-f-]+\"$" "\"${id}\"" fixed "${stamp}")
    if(NOT fixed STREQUAL stamp)
      string(REPLACE "${stamp}" "${fixed}" js "${js}")
      file(WRITE ${OUT}/game.js "${js}")
    endif()
  endif()
endif()
set(cached index.html game.js game.wasm game.data manifest.webmanifest icon.svg)
set(all "")
set(entries "")
foreach(f ${cached})
  if(NOT EXISTS ${OUT}/${f})
    message(FATAL_ERROR "${OUT}/${f} is missing")
  endif()
  file(SHA256 ${OUT}/${f} h)
  string(APPEND all "${f}:${h}\n")
  list(APPEND entries "'./${f}': '${h}'")
  if(f STREQUAL "index.html")
    list(APPEND entries "'./': '${h}'")
  endif()
endforeach()
string(SHA256 version "${all}")
string(SUBSTRING ${version} 0 16 SATCHEL_BUILD)
list(JOIN entries ", " SATCHEL_CACHED_FILES)
configure_file(${SRC}/sw.js ${OUT}/sw.js @ONLY)
file(WRITE ${OUT}/build.txt "${SATCHEL_BUILD}\n")

set(stale "")
foreach(f ${cached} sw.js)
  if(NOT EXISTS ${OUT}/${f}.br OR NOT EXISTS ${OUT}/${f}.gz OR ${OUT}/${f} IS_NEWER_THAN ${OUT}/${f}.br
     OR ${OUT}/${f} IS_NEWER_THAN ${OUT}/${f}.gz)
    list(APPEND stale ${OUT}/${f})
  endif()
endforeach()
if(stale)
  execute_process(COMMAND ${NODE} ${COMPRESS} ${stale} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "compressing the page failed: ${failed}")
  endif()
endif()
