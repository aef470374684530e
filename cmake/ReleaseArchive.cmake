# The release archive of the shipped 32-bit Windows set:
# dsp2gui-<version>-win32.zip holding one folder with the modules, the manual
# (one HTML page), a readme, the licence, the changelog (these three with
# Windows line ends) and a SHA-256 sum file.
# Packed by cmake/PackRelease.cmake; scripts/fill-dist.sh copies it to dist/.
set(DSP2GUI_ARCHIVE_NAME dsp2gui-${PROJECT_VERSION}-win32)
set(DSP2GUI_ARCHIVE ${CMAKE_BINARY_DIR}/${DSP2GUI_ARCHIVE_NAME}.zip)
file(GLOB archive_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/manual.html ${CMAKE_SOURCE_DIR}/modules/*/reference.md)
set(module_files "")
foreach(module IN LISTS DSP2GUI_MODULES)
  list(APPEND module_files ${DSP2GUI_MODULE_OUTPUT_DIR}/${module}.sem)
endforeach()
string(REPLACE ";" "," module_names "${DSP2GUI_MODULES}")
add_custom_command(
  OUTPUT ${DSP2GUI_ARCHIVE}
  COMMAND ${CMAKE_COMMAND} -DNAME=${DSP2GUI_ARCHIVE_NAME} -DVERSION=${PROJECT_VERSION}
          -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DMODULE_DIR=${DSP2GUI_MODULE_OUTPUT_DIR} -DMODULES=${module_names}
          -DSTAGE=${CMAKE_BINARY_DIR}/release -DOUTPUT=${DSP2GUI_ARCHIVE}
          -P ${CMAKE_SOURCE_DIR}/cmake/PackRelease.cmake
  DEPENDS ${DSP2GUI_MODULES} ${module_files} ${archive_inputs} ${CMAKE_SOURCE_DIR}/LICENSE
          ${CMAKE_SOURCE_DIR}/package/changelog.txt ${CMAKE_SOURCE_DIR}/package/readme.txt.in
          ${CMAKE_SOURCE_DIR}/cmake/PackRelease.cmake
  COMMENT "Packing ${DSP2GUI_ARCHIVE_NAME}.zip"
  VERBATIM)
add_custom_target(release_archive ALL DEPENDS ${DSP2GUI_ARCHIVE})
# scripts/fill-dist.sh reads the archive's name here.
file(WRITE ${CMAKE_BINARY_DIR}/release-archive.txt "${DSP2GUI_ARCHIVE_NAME}.zip\n")
