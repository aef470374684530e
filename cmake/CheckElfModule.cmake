# Checks one Linux module file: a shared object whose dynamic symbol table
# defines exactly getModuleProperties and makeModule.
# Usage: cmake -DNM=<nm> -DFILE=<module.sem> -P CheckElfModule.cmake
execute_process(COMMAND ${NM} -D --defined-only "${FILE}" OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${FILE}: nm failed")
endif()
string(REGEX MATCHALL "[0-9a-fA-F]+ [A-Za-z] [^\n]+" symbols "${dump}")
list(TRANSFORM symbols REPLACE "^[0-9a-fA-F]+ [A-Za-z] " "")
list(SORT symbols)
if(NOT symbols STREQUAL "getModuleProperties;makeModule")
  message(FATAL_ERROR "${FILE}: defines '${symbols}', expected exactly getModuleProperties and makeModule")
endif()
