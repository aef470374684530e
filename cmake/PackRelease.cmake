# Packs the release archive from the built modules and the files beside them.
# Usage: cmake -DNAME=dsp2gui-<v>-win32 -DVERSION=<v> -DSOURCE_DIR=<repo> -DMODULE_DIR=<dir of .sem>
#              -DMODULES=a,b,... -DSTAGE=<scratch dir> -DOUTPUT=<zip> -P PackRelease.cmake
string(REPLACE "," ";" MODULES "${MODULES}")
set(root ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${root}/modules)

foreach(module IN LISTS MODULES)
  file(COPY ${MODULE_DIR}/${module}.sem DESTINATION ${root}/modules)
endforeach()
# The manual: one HTML page, plots and styles inside it (make docs writes it).
file(COPY_FILE ${SOURCE_DIR}/docs/manual.html ${root}/manual.html)

# The text files with Windows line ends, which every Windows editor shows.
function(write_windows_text source destination)
  file(READ ${source} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${destination} "${text}")
endfunction()
write_windows_text(${SOURCE_DIR}/LICENSE ${root}/LICENSE.txt)
# The changelog for synth builders; CHANGELOG.md of the sources is the developers'.
write_windows_text(${SOURCE_DIR}/package/changelog.txt ${root}/CHANGELOG.txt)

# The readme's module list: each file with the purpose line of its reference
# notes (the first line of modules/<name>/reference.md).
set(MODULE_LIST "")
foreach(module IN LISTS MODULES)
  set(notes ${SOURCE_DIR}/modules/${module}/reference.md)
  if(NOT EXISTS ${notes})
    message(FATAL_ERROR "${notes} is missing: every module needs its reference notes")
  endif()
  file(STRINGS ${notes} purpose LIMIT_COUNT 1)
  string(LENGTH "${module}.sem" length)
  math(EXPR pad "20 - ${length}")
  string(REPEAT " " ${pad} spaces)
  string(APPEND MODULE_LIST "  ${module}.sem${spaces}${purpose}\n")
endforeach()
list(LENGTH MODULES MODULE_COUNT)
configure_file(${SOURCE_DIR}/package/readme.txt.in ${STAGE}/README.txt @ONLY)
write_windows_text(${STAGE}/README.txt ${root}/README.txt)

# Sums of every other file, in the form `sha256sum -c` reads.
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(SORT files)
set(sums "")
foreach(file IN LISTS files)
  file(SHA256 ${root}/${file} sum)
  string(APPEND sums "${sum}  ${file}\n")
endforeach()
file(WRITE ${root}/SHA256SUMS.txt "${sums}")

# Fixed order and times, so the same files give the same archive.
list(APPEND files SHA256SUMS.txt)
list(SORT files)
list(TRANSFORM files PREPEND "${NAME}/")
file(REMOVE ${OUTPUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${OUTPUT} --format=zip "--mtime=2026-01-01 00:00:00 UTC" -- ${files}
                WORKING_DIRECTORY ${STAGE} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "packing ${OUTPUT} failed")
endif()
