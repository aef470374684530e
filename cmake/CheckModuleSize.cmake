# Checks that a shipped module file stays small: at most LIMIT bytes.
# With REMOVE_IF_LARGER (the build's own check), a larger file is removed so
# that no build leaves one behind.
# Usage: cmake -DFILE=<module.sem> -DLIMIT=<bytes> [-DREMOVE_IF_LARGER=ON] -P CheckModuleSize.cmake
if(NOT EXISTS "${FILE}")
  message(FATAL_ERROR "${FILE}: missing")
endif()
file(SIZE "${FILE}" size)
if(size GREATER LIMIT)
  if(REMOVE_IF_LARGER)
    file(REMOVE "${FILE}")
  endif()
  message(FATAL_ERROR "${FILE}: ${size} bytes, more than the ${LIMIT} a module may take")
endif()
message(STATUS "${FILE}: ${size} bytes")
