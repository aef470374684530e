# find_package(dsp2gui): the framework, the module families and the
# conversions as static libraries for the target being built, and
# dsp2gui_add_module(<name> SOURCES ...) making a module file from them.
# 64-bit Linux natively; 32-bit Windows (the host's) with the toolchain file
# installed beside this one: -DCMAKE_TOOLCHAIN_FILE=<prefix>/lib/cmake/dsp2gui/toolchains/win32.cmake
#
# Also sets DSP2GUI_PLUGHOST, the installed plughost (it hands 32-bit Windows
# files to the installed i386 plughost), and DSP2GUI_TARGET.
get_filename_component(_dsp2gui_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
include(${CMAKE_CURRENT_LIST_DIR}/Dsp2guiModule.cmake)

set(_dsp2gui_libraries ${_dsp2gui_prefix}/lib/dsp2gui/${DSP2GUI_TARGET})
if(NOT EXISTS ${_dsp2gui_libraries}/libdsp2gui_framework.a)
  file(GLOB _dsp2gui_installed RELATIVE ${_dsp2gui_prefix}/lib/dsp2gui ${_dsp2gui_prefix}/lib/dsp2gui/*/libdsp2gui_framework.a)
  list(TRANSFORM _dsp2gui_installed REPLACE "/.*" "")
  string(REPLACE ";" ", " _dsp2gui_installed "${_dsp2gui_installed}")
  set(dsp2gui_FOUND FALSE)
  set(dsp2gui_NOT_FOUND_MESSAGE
      "this dsp2gui package has no libraries for ${DSP2GUI_TARGET} (${_dsp2gui_libraries}); it has them for: "
      "${_dsp2gui_installed}. For the host's 32-bit Windows modules configure with "
      "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_CURRENT_LIST_DIR}/toolchains/win32.cmake")
  return()
endif()

if(NOT TARGET dsp2gui::framework)
  foreach(_dsp2gui_library IN ITEMS framework convert families)
    add_library(dsp2gui::${_dsp2gui_library} STATIC IMPORTED)
    set_target_properties(dsp2gui::${_dsp2gui_library} PROPERTIES
                          IMPORTED_LOCATION ${_dsp2gui_libraries}/libdsp2gui_${_dsp2gui_library}.a
                          INTERFACE_INCLUDE_DIRECTORIES ${_dsp2gui_prefix}/include/dsp2gui
                          INTERFACE_COMPILE_FEATURES cxx_std_20)
  endforeach()
  set_property(TARGET dsp2gui::convert PROPERTY INTERFACE_LINK_LIBRARIES dsp2gui::framework)
  set_property(TARGET dsp2gui::families PROPERTY INTERFACE_LINK_LIBRARIES dsp2gui::convert dsp2gui::framework)
endif()

set(DSP2GUI_ENTRY_POINTS ${_dsp2gui_prefix}/share/dsp2gui/entry_points.cpp)
set(DSP2GUI_MODULE_SUPPORT_DIR ${_dsp2gui_prefix}/share/dsp2gui)
set(DSP2GUI_MODULE_LIBRARIES dsp2gui::families dsp2gui::convert dsp2gui::framework)
set(DSP2GUI_PLUGHOST ${_dsp2gui_prefix}/bin/plughost)
if(WIN32)
  # The version resource of every module file.
  enable_language(RC)
endif()
