# Every module has at least one example: examples/<deliverable>.scenario or
# examples/<deliverable>-<topic>.scenario.
# Usage: cmake "-DMODULES=a;b" -DEXAMPLES=<dir> -P CheckExamples.cmake
set(missing "")
foreach(module IN LISTS MODULES)
  file(GLOB found ${EXAMPLES}/${module}.scenario ${EXAMPLES}/${module}-*.scenario)
  if(NOT found)
    list(APPEND missing ${module})
  endif()
endforeach()
if(missing)
  string(REPLACE ";" ", " missing "${missing}")
  message(FATAL_ERROR "no example in ${EXAMPLES} for: ${missing}; add <deliverable>.scenario with the module's "
                      "main conversion and its expect lines")
endif()
list(LENGTH MODULES count)
message(STATUS "every one of the ${count} modules has an example")
