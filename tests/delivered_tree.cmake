# cmake -DDIR=<dir> -DEXPECTED=<entry;...> -P delivered_tree.cmake
# Fails unless everything under DIR, directories included, is exactly the
# list EXPECTED (paths relative to DIR), so that a file a test left in the
# delivered tree shows by name.
file(GLOB_RECURSE found LIST_DIRECTORIES true RELATIVE "${DIR}" "${DIR}/*")
list(SORT found)
set(expected ${EXPECTED})
list(SORT expected)
if(NOT found STREQUAL expected)
  set(extra ${found})
  list(REMOVE_ITEM extra ${expected})
  set(missing ${expected})
  if(found)
    list(REMOVE_ITEM missing ${found})
  endif()
  string(REPLACE ";" " " extra "${extra}")
  string(REPLACE ";" " " missing "${missing}")
  message(FATAL_ERROR "${DIR} holds other files than the build puts there\n"
                      "  not the build's: ${extra}\n  missing: ${missing}")
endif()
