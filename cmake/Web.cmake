# The browser build's libraries. The compiled ones are wasm builds of Debian's source packages made
# by scripts/web-deps.sh (SATCHEL_WEB_DEPS names the file it wrote); the header-only ones are read
# from /usr/include through a folder of links to just them, since the whole of /usr/include would
# put the desktop's C library in front of the browser's.
if(NOT SATCHEL_WEB_DEPS OR NOT EXISTS "${SATCHEL_WEB_DEPS}")
  message(FATAL_ERROR "the browser build needs -DSATCHEL_WEB_DEPS=<file written by scripts/web-deps.sh>; run `make web`")
endif()
include(${SATCHEL_WEB_DEPS})
# A changed recipe lands a library in a new prefix: what an earlier configure found in the old ones
# (libraries, headers, package folders, pkg-config's answers) is forgotten and looked up again,
# else the game would go on linking the old build.
if(NOT "${SATCHEL_WEB_PREFIXES}" STREQUAL "${SATCHEL_WEB_PREFIXES_FOUND}")
  set(_roots "")
  foreach(p ${SATCHEL_WEB_PREFIXES} ${SATCHEL_WEB_PREFIXES_FOUND})
    get_filename_component(_root "${p}" DIRECTORY)
    list(APPEND _roots "${_root}/")
  endforeach()
  list(REMOVE_DUPLICATES _roots)
  get_cmake_property(_vars CACHE_VARIABLES)
  foreach(v ${_vars})
    if(v MATCHES "^__pkg_config_")
      unset(${v} CACHE)
      continue()
    endif()
    foreach(_root ${_roots})
      string(FIND "${${v}}" "${_root}" _at)
      if(NOT _at EQUAL -1)
        unset(${v} CACHE)
        break()
      endif()
    endforeach()
  endforeach()
endif()
set(SATCHEL_WEB_PREFIXES_FOUND "${SATCHEL_WEB_PREFIXES}" CACHE INTERNAL "the prefixes the libraries were found in")
list(APPEND CMAKE_FIND_ROOT_PATH ${SATCHEL_WEB_PREFIXES})
set(CMAKE_PREFIX_PATH ${SATCHEL_WEB_PREFIXES})
set(_pc "")
foreach(p ${SATCHEL_WEB_PREFIXES})
  list(APPEND _pc "${p}/lib/pkgconfig" "${p}/share/pkgconfig")
endforeach()
string(REPLACE ";" ":" _pc "${_pc}")
set(ENV{PKG_CONFIG_LIBDIR} "${_pc}")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})

set(SATCHEL_WEB_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${SATCHEL_WEB_HEADERS})
foreach(dir nlohmann glm fmt CLI stb)
  if(NOT EXISTS /usr/include/${dir})
    message(FATAL_ERROR "/usr/include/${dir} is missing: install the desktop build's packages first (`make deps`)")
  endif()
  file(CREATE_LINK /usr/include/${dir} ${SATCHEL_WEB_HEADERS}/${dir} SYMBOLIC)
endforeach()

function(satchel_header_library name)
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${name} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${SATCHEL_WEB_HEADERS}"
    INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${SATCHEL_WEB_HEADERS}" ${ARGN})
endfunction()
satchel_header_library(nlohmann_json::nlohmann_json)
satchel_header_library(glm::glm)
satchel_header_library(CLI11::CLI11)
# fmt in header-only mode: Debian has no wasm libfmt.
satchel_header_library(fmt::fmt INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
satchel_header_library(fmt::fmt-header-only INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)

# stb_truetype: Debian's libstb is the desktop's only; its header carries the code as well.
file(WRITE ${CMAKE_BINARY_DIR}/stb_impl.cpp.in "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb_truetype.h>\n#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb_image_write.h>\n")
# Copied only when it changes, so a reconfigure does not rebuild and relink the game.
configure_file(${CMAKE_BINARY_DIR}/stb_impl.cpp.in ${CMAKE_BINARY_DIR}/stb_impl.cpp COPYONLY)
add_library(satchel_stb STATIC ${CMAKE_BINARY_DIR}/stb_impl.cpp)
target_include_directories(satchel_stb SYSTEM PUBLIC ${SATCHEL_WEB_HEADERS}/stb)
target_compile_options(satchel_stb PRIVATE -w)

# What the browser cannot do, chosen here and nowhere else:
# - no threads: they would need cross-origin isolation, which a plain static host does not give;
# - no blocking file reads at run time: the content is packed into the page's data and preloaded;
# - exceptions through emscripten's JS-assisted unwinding (-fexceptions): configuration errors are
#   exceptions, and the page shows them. Its frozen system libraries have no wasm-exception build;
# - memory grows as the game needs it.
set(SATCHEL_WEB_COMPILE -fexceptions)
# Size before speed: the page is downloaded on a phone. The JS glue goes through the closure
# compiler (npm's google-closure-compiler, found through EM_CLOSURE_COMPILER; see the Makefile).
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG")
# emscripten's small allocator in place of dlmalloc: a single-threaded game that allocates most of
# what it keeps at load has no use for dlmalloc's bins, which cost their code in every download.
set(SATCHEL_WEB_LINK -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432 -sUSE_PTHREADS=0
  -sMAX_WEBGL_VERSION=2 -sMIN_WEBGL_VERSION=2 -sENVIRONMENT=web -sEXIT_RUNTIME=0 -lidbfs.js -sMALLOC=emmalloc
  $<$<CONFIG:MinSizeRel>:--closure=1>)
# binaryen's size passes run again until they find nothing more to take out: one round of -Oz leaves
# what its own folding and inlining newly made removable.
list(APPEND SATCHEL_WEB_LINK $<$<CONFIG:MinSizeRel>:-sBINARYEN_EXTRA_PASSES=--converge>)
# Link-time optimization over the project's own code (the libraries of scripts/web-deps.sh come
# as plain objects): functions inlined or dropped across files, which the per-file -Oz cannot see.
option(SATCHEL_WEB_LTO "Link-time optimization of the browser build" ON)
if(SATCHEL_WEB_LTO)
  list(APPEND SATCHEL_WEB_COMPILE -flto)
  list(APPEND SATCHEL_WEB_LINK -flto)
endif()
add_compile_options(${SATCHEL_WEB_COMPILE})
