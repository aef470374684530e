# The SDK for module authors: `make install PREFIX=...` installs it from the
# builds, `make sdk` packs it. Components:
#   sdk        headers, the CMake package, the toolchain file, the template (one build installs them)
#   libraries  this build's static libraries: lib/dsp2gui/<target>/
#   modules    this build's module files:    lib/dsp2gui/modules/<target>/
# plughost and the i386 plughost it hands Windows files to: host/CMakeLists.txt.
install(DIRECTORY framework families convert DESTINATION include/dsp2gui COMPONENT sdk
        FILES_MATCHING PATTERN "*.h")
include(CMakePackageConfigHelpers)
# One package for every target: no check of the pointer size here.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/dsp2gui-config-version.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES cmake/package/dsp2gui-config.cmake ${CMAKE_BINARY_DIR}/dsp2gui-config-version.cmake
              cmake/Dsp2guiModule.cmake
        DESTINATION lib/cmake/dsp2gui COMPONENT sdk)
install(FILES cmake/toolchains/win32.cmake DESTINATION lib/cmake/dsp2gui/toolchains COMPONENT sdk)
install(FILES framework/entry_points.cpp cmake/module-exports.map cmake/module-version.rc.in
              cmake/mingw-runtime-relocator.cpp cmake/CheckModuleSize.cmake
        DESTINATION share/dsp2gui COMPONENT sdk)
install(DIRECTORY template/ DESTINATION share/dsp2gui/template COMPONENT sdk PATTERN build EXCLUDE)

install(TARGETS dsp2gui_framework dsp2gui_convert dsp2gui_families
        ARCHIVE DESTINATION lib/dsp2gui/${DSP2GUI_TARGET} COMPONENT libraries)
install(TARGETS ${DSP2GUI_MODULES}
        LIBRARY DESTINATION lib/dsp2gui/modules/${DSP2GUI_TARGET} COMPONENT modules
        RUNTIME DESTINATION lib/dsp2gui/modules/${DSP2GUI_TARGET} COMPONENT modules)
