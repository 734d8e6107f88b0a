# Cuts the shipped fonts down to the characters the game shows: every language document under
# content/Localization, every literal text in the content's JSON, and a fixed set (ASCII, Latin-1,
# the replacement character) for numbers and names filled in at run time. The full faces come from
# Debian's font packages; the cut faces go to content/Fonts, written only when their bytes change
# (hb-subset's output depends only on its input), so a build on a clean clone leaves the checked-in
# fonts as they are, and a language added later gets its characters on the next build.
#
# The fallback faces are the entries of content/Fonts/Fallbacks.json with a "source": each is cut
# from its source into its "file".
#
#   cmake -DCONTENT=<content folder> -DWORK=<scratch folder> -DHB_SUBSET=<hb-subset> -P SubsetFonts.cmake
cmake_minimum_required(VERSION 3.25)
set(FACES
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf=Fonts/DejaVuSans.ttf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf=Fonts/DejaVuSans-Bold.ttf"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf=Fonts/DejaVuSans-Oblique.ttf")
set(list "${CONTENT}/Fonts/Fallbacks.json")
if(EXISTS "${list}")
  file(READ "${list}" doc)
  string(JSON count ERROR_VARIABLE err LENGTH "${doc}" fields faces)
  if(err)
    message(FATAL_ERROR "fonts: ${list}: /fields/faces: ${err}")
  endif()
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON file ERROR_VARIABLE err GET "${doc}" fields faces ${i} file)
      if(err)
        message(FATAL_ERROR "fonts: ${list}: /fields/faces/${i}/file: ${err}")
      endif()
      string(JSON src ERROR_VARIABLE err GET "${doc}" fields faces ${i} source)
      if(NOT err AND NOT src STREQUAL "")
        if(file MATCHES "(^/|^[A-Za-z]:|(^|/)\\.\\.(/|$)|=)")
          message(FATAL_ERROR "fonts: ${list}: /fields/faces/${i}/file: \"${file}\" must name a file inside the content folder")
        endif()
        list(APPEND FACES "${src}=${file}")
      endif()
    endforeach()
  endif()
endif()

file(MAKE_DIRECTORY "${WORK}")
set(chars "${WORK}/characters.txt")
# Printable ASCII, Latin-1, and a few signs a designer reaches for.
file(WRITE "${chars}" " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~\n")
file(APPEND "${chars}" "¡¢£¤¥¦§¨©ª«¬®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõö÷øùúûüýþÿ\n")
file(APPEND "${chars}" "–—‘’“”„•…‰‹›€™←↑→↓✓✗�\n")
file(GLOB_RECURSE texts "${CONTENT}/Localization/*.xml" "${CONTENT}/*.json")
list(SORT texts)
foreach(t ${texts})
  file(READ "${t}" body)
  file(APPEND "${chars}" "${body}\n")
endforeach()

if(NOT HB_SUBSET OR NOT EXISTS "${HB_SUBSET}")
  message(STATUS "fonts: hb-subset not found; content/Fonts is left as checked in")
  return()
endif()
set(before 0)
set(after 0)
foreach(pair ${FACES})
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 src)
  list(GET parts 1 name)
  if(NOT EXISTS "${src}")
    message(STATUS "fonts: ${src} is not installed; ${CONTENT}/${name} is left as it is")
    continue()
  endif()
  string(MAKE_C_IDENTIFIER "${name}" scratch)
  execute_process(COMMAND "${HB_SUBSET}" "--font-file=${src}" "--text-file=${chars}" --no-hinting
                          "--output-file=${WORK}/${scratch}"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fonts: hb-subset failed on ${src}: ${err}")
  endif()
  file(SIZE "${src}" full)
  file(SIZE "${WORK}/${scratch}" cut)
  math(EXPR before "${before} + ${full}")
  math(EXPR after "${after} + ${cut}")
  get_filename_component(folder "${CONTENT}/${name}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${WORK}/${scratch}" "${CONTENT}/${name}" ONLY_IF_DIFFERENT)
endforeach()
message(STATUS "fonts: ${before} bytes in the full faces, ${after} bytes cut into ${CONTENT}")
