# Checks that each part of the tools' library includes only the parts
# listed before it in PARTS (a ;-list, lowest first), found under
# TOOLS_DIR: a part that reached up would tie the formats to what is built
# on them, and the checkers to the programs they check. What the parts
# include from outside them (the program's shared plumbing) is not judged
# here.
foreach(part IN LISTS PARTS)
  file(GLOB sources "${TOOLS_DIR}/${part}/*.h" "${TOOLS_DIR}/${part}/*.cc")
  foreach(source IN LISTS sources)
    file(STRINGS "${source}" includes REGEX "^#include \"[a-z0-9_]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^#include \"([a-z0-9_]+)/.*" "\\1" used "${line}")
      list(FIND PARTS "${used}" known)
      if(used STREQUAL part OR known EQUAL -1)
        continue()
      endif()
      list(FIND below "${used}" at)
      if(at EQUAL -1)
        file(RELATIVE_PATH name "${TOOLS_DIR}" "${source}")
        message(SEND_ERROR "${name} includes ${used}/, which is not below ${part}")
      endif()
    endforeach()
  endforeach()
  list(APPEND below "${part}")
endforeach()
