# Build rules shared by the framework, the conversion pieces and the modules.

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
  target_link_libraries(${name} PRIVATE dsp2gui_convert dsp2gui_framework)
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".sem" OUTPUT_NAME ${name}
                        LIBRARY_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR}
                        RUNTIME_OUTPUT_DIRECTORY ${DSP2GUI_MODULE_OUTPUT_DIR})
  if(WIN32)
    # Everything from the C and C++ runtimes is linked in, so a module
    # imports nothing but system DLLs.
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++ -s -Wl,--gc-sections)
  else()
    target_link_options(${name} PRIVATE -Wl,--gc-sections -Wl,--exclude-libs,ALL
                        -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/module-exports.map)
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/cmake/module-exports.map)
    if(NOT DSP2GUI_SANITIZE AND NOT DSP2GUI_THREAD_SANITIZE)
      target_link_options(${name} PRIVATE -Wl,--no-undefined -s)
    endif()
  endif()
endfunction()
