# How a module file (<name>.sem) is built: used by this repository's build
# and, installed, by find_package(dsp2gui) in a module author's project.
#
# The includer sets:
#   DSP2GUI_ENTRY_POINTS        framework/entry_points.cpp, built into every module
#   DSP2GUI_MODULE_SUPPORT_DIR  the folder holding module-exports.map, module-version.rc.in,
#                               mingw-runtime-relocator.cpp and CheckModuleSize.cmake
#   DSP2GUI_MODULE_LIBRARIES    the families, conversion and framework libraries
#   DSP2GUI_MODULE_OUTPUT_DIR   where the files go (optional: the current build folder)
#   DSP2GUI_MODULE_COPYRIGHT    the copyright line of the version resource (optional)

# The target a build makes modules for: the folder of its libraries in the
# installed package (lib/dsp2gui/<target>/) and of its installed modules.
if(CMAKE_SYSTEM_NAME STREQUAL "Windows")
  set(DSP2GUI_TARGET win32)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(DSP2GUI_TARGET win64)
  endif()
else()
  set(DSP2GUI_TARGET linux-x64)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(DSP2GUI_TARGET linux-x86)
  endif()
endif()

# The host's 32-bit Windows modules stay this small, runtimes linked in.
set(DSP2GUI_MODULE_SIZE_LIMIT 32768)

# Compile options for code that ends up inside a module library. Module code
# is built without exceptions and RTTI: nothing can unwind into the host, and
# the shipped files stay free of the C++ library's exception machinery.
function(dsp2gui_module_compile_options target)
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -fvisibility=hidden
                         -fvisibility-inlines-hidden -ffunction-sections -fdata-sections)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # The hooks are overridden by nearly every part: a guessed direct call
    # with a test in front of it costs more than the plain indirect call.
    target_compile_options(${target} PRIVATE -fno-devirtualize-speculatively)
  endif()
  if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
    # Nothing unwinds through module code on 32-bit Windows: no tables needed.
    target_compile_options(${target} PRIVATE -fno-asynchronous-unwind-tables -fno-unwind-tables)
  endif()
endfunction()

# dsp2gui_add_module(<name> SOURCES <file>... [TITLE <text>] [VERSION <x.y.z>])
# A module deliverable <name>.sem: the sources plus the entry points,
# exporting only getModuleProperties and makeModule. On Windows it carries a
# version resource: TITLE and VERSION, or else the first line of the about
# text ("VEK Int To GuiText - v1.0.2"), or else the name and the project's
# version. A 32-bit Windows file larger than DSP2GUI_MODULE_SIZE_LIMIT fails
# the build and is removed.
function(dsp2gui_add_module name)
  cmake_parse_arguments(PARSE_ARGV 1 module "" "TITLE;VERSION" "SOURCES")
  if(NOT module_SOURCES)
    message(FATAL_ERROR "dsp2gui_add_module(${name}): no SOURCES")
  endif()
  if(module_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "dsp2gui_add_module(${name}): unknown arguments ${module_UNPARSED_ARGUMENTS}")
  endif()
  add_library(${name} MODULE ${module_SOURCES} ${DSP2GUI_ENTRY_POINTS})
  dsp2gui_module_compile_options(${name})
  target_link_libraries(${name} PRIVATE ${DSP2GUI_MODULE_LIBRARIES})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".sem" OUTPUT_NAME ${name})
  if(DSP2GUI_MODULE_OUTPUT_DIR)
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR}
                          RUNTIME_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR})
  endif()
  if(WIN32)
    dsp2gui_version_resource(${name} "${module_SOURCES}" "${module_TITLE}" "${module_VERSION}")
    # Everything from the C and C++ runtimes is linked in, so a module
    # imports nothing but system DLLs; of the runtime only what runs is kept
    # (no pseudo relocations, so no relocator and its stdio). No link time in
    # the file: the same sources give the same bytes, so the files in the
    # release archive, and their sums, are reproducible.
    target_sources(${name} PRIVATE ${DSP2GUI_MODULE_SUPPORT_DIR}/mingw-runtime-relocator.cpp)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections
                        -Wl,--disable-runtime-pseudo-reloc -Wl,--no-insert-timestamp)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      add_custom_command(TARGET ${name} POST_BUILD
                         COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${name}> -DLIMIT=${DSP2GUI_MODULE_SIZE_LIMIT}
                                 -DREMOVE_IF_LARGER=ON -P ${DSP2GUI_MODULE_SUPPORT_DIR}/CheckModuleSize.cmake
                         VERBATIM)
    endif()
  else()
    set(exports_map ${DSP2GUI_MODULE_SUPPORT_DIR}/module-exports.map)
    target_link_options(${name} PRIVATE -Wl,--gc-sections -Wl,--exclude-libs,ALL -Wl,--version-script=${exports_map})
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports_map})
    if(NOT DSP2GUI_SANITIZE AND NOT DSP2GUI_THREAD_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined -s)
    endif()
  endif()
endfunction()

# A VERSIONINFO resource for a Windows module: its title and version as the
# file description and file version, the project's name and version as the
# product beside.
function(dsp2gui_version_resource name sources title version)
  set(module_title "${name}")
  set(module_version "${PROJECT_VERSION}")
  if(NOT module_version)
    set(module_version 0.0.0)
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(source "${source}" ABSOLUTE)
    file(STRINGS ${source} about_lines REGEX "\"[^\"]+ - v[0-9]+\\.[0-9]+\\.[0-9]+\\\\n")
    if(about_lines MATCHES "\"([^\"]+) - v([0-9]+\\.[0-9]+\\.[0-9]+)\\\\n")
      set(module_title "${CMAKE_MATCH_1}")
      set(module_version "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  if(title)
    set(module_title "${title}")
  endif()
  if(version)
    set(module_version "${version}")
  endif()
  set(product_name "${PROJECT_NAME}")
  set(product_version "${PROJECT_VERSION}")
  if(NOT product_version)
    set(product_version 0.0.0)
  endif()
  set(module_copyright "${DSP2GUI_MODULE_COPYRIGHT}")
  string(REPLACE "." "," module_version_commas "${module_version},0")
  string(REPLACE "." "," product_version_commas "${product_version},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/version-resources/${name}.rc)
  configure_file(${DSP2GUI_MODULE_SUPPORT_DIR}/module-version.rc.in ${rc} @ONLY)
  target_sources(${name} PRIVATE ${rc})
endfunction()
