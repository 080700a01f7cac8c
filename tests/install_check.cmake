# Installs the build in BUILD_DIR under PREFIX and checks that each of
# PROGRAMS is in PREFIX/bin and answers its help option from there.
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}"
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${result}):\n${output}")
endif()
foreach(program IN LISTS PROGRAMS)
  set(path "${PREFIX}/bin/${program}")
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "${program} is not installed in ${PREFIX}/bin")
  endif()
  # brantor takes -h, the tools --help.
  if(program STREQUAL "brantor")
    set(help -h)
  else()
    set(help --help)
  endif()
  execute_process(COMMAND "${path}" ${help} RESULT_VARIABLE result OUTPUT_VARIABLE usage
    ERROR_VARIABLE usage)
  if(NOT result EQUAL 0 OR NOT usage MATCHES "Usage: ")
    message(FATAL_ERROR "${path} ${help} gave ${result}:\n${usage}")
  endif()
endforeach()
file(GLOB installed RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
list(SORT installed)
message(STATUS "installed in ${PREFIX}/bin: ${installed}")
file(REMOVE_RECURSE "${PREFIX}")
