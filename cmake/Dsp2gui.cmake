# Build rules shared by the framework, the conversion pieces, the families and the modules.

set(DSP2GUI_MODULE_OUTPUT_DIR ${CMAKE_BINARY_DIR}/modules)

if(DSP2GUI_SANITIZE)
  set(DSP2GUI_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=all
      -fno-omit-frame-pointer)
  add_compile_options(${DSP2GUI_SANITIZER_FLAGS})
  add_link_options(-fsanitize=address,undefined)
endif()

if(DSP2GUI_THREAD_SANITIZE)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(DSP2GUI_FUZZ)
  # Coverage feedback for libFuzzer from everything built here, the module
  # libraries included; only the fuzz programs link the fuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

add_compile_options(-Wall -Wextra -Werror)

# Compile options for code that ends up inside a module library.
function(dsp2gui_module_code target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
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

# A module deliverable: modules/<name>/*.cpp plus the entry points, built as
# <name>.sem exporting only getModuleProperties and makeModule.
function(dsp2gui_add_module name)
  set(source_dir ${CMAKE_SOURCE_DIR}/modules/${name})
  if(ARGC GREATER 1)
    set(source_dir ${ARGV1})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${source_dir}/*.cpp)
  add_library(${name} MODULE ${sources} ${CMAKE_SOURCE_DIR}/framework/entry_points.cpp)
  dsp2gui_module_code(${name})
  target_link_libraries(${name} PRIVATE dsp2gui_families dsp2gui_convert dsp2gui_framework)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".sem" OUTPUT_NAME ${name}
                        LIBRARY_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR}
                        RUNTIME_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR})
  if(WIN32)
    dsp2gui_version_resource(${name} "${sources}")
    # Everything from the C and C++ runtimes is linked in, so a module
    # imports nothing but system DLLs; of the runtime only what runs is kept
    # (no pseudo relocations, so no relocator and its stdio). No link time in
    # the file: the same sources give the same bytes, so the files in the
    # release archive, and their sums, are reproducible.
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/mingw-runtime-relocator.cpp)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections
                        -Wl,--disable-runtime-pseudo-reloc -Wl,--no-insert-timestamp)
  else()
    target_link_options(${name} PRIVATE -Wl,--gc-sections -Wl,--exclude-libs,ALL
                        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module-exports.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/module-exports.map)
    if(NOT DSP2GUI_SANITIZE AND NOT DSP2GUI_THREAD_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined -s)
    endif()
  endif()
endfunction()

# A VERSIONINFO resource for a Windows module: the module's own version and
# title, taken from the first line of its about text ("VEK Int To GuiText -
# v1.0.2"), as the file version and description; the product version beside.
function(dsp2gui_version_resource name sources)
  set(module_title "${name}")
  set(module_version "${PROJECT_VERSION}")
  foreach(source IN LISTS sources)
    file(STRINGS ${source} about_lines REGEX "\"VEK [A-Za-z]+ To Gui[A-Za-z]+ - v[0-9]+\\.[0-9]+\\.[0-9]+")
    if(about_lines MATCHES "\"(VEK [A-Za-z]+ To Gui[A-Za-z]+) - v([0-9]+\\.[0-9]+\\.[0-9]+)")
      set(module_title "${CMAKE_MATCH_1}")
      set(module_version "${CMAKE_MATCH_2}")
    endif()
  endforeach()
  string(REPLACE "." "," module_version_commas "${module_version},0")
  string(REPLACE "." "," product_version_commas "${PROJECT_VERSION},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/version-resources/${name}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/module-version.rc.in ${rc} @ONLY)
  target_sources(${name} PRIVATE ${rc})
endfunction()
