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

# The module files are built as a module author's project builds them
# against the installed package: one copy of the rules, here.
set(DSP2GUI_MODULE_SUPPORT_DIR ${CMAKE_SOURCE_DIR}/cmake)
set(DSP2GUI_ENTRY_POINTS ${CMAKE_SOURCE_DIR}/framework/entry_points.cpp)
set(DSP2GUI_MODULE_LIBRARIES dsp2gui_families dsp2gui_convert dsp2gui_framework)
set(DSP2GUI_MODULE_COPYRIGHT "MIT License, see LICENSE.txt")
include(${CMAKE_CURRENT_LIST_DIR}/Dsp2guiModule.cmake)

# Compile options for code that ends up inside a module library, which finds
# the framework's headers from the top of the sources.
function(dsp2gui_module_code target)
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  dsp2gui_module_compile_options(${target})
endfunction()
