# Checks that a shipped module file stays small: at most LIMIT bytes.
# Usage: cmake -DFILE=<module.sem> -DLIMIT=<bytes> -P CheckModuleSize.cmake
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE}: missing")
endif()
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  message(FATAL_ERROR "${FILE}: ${size} bytes, more than the ${LIMIT} a module may take")
endif()
message(STATUS "${FILE}: ${size} bytes")
