# cmake -DSOURCE=<the source tree> -DNAMES=<option_names> [-DEMULATOR=...]
#       -P option_names.cmake
#
# The manual page and the README's sk-launcher reference name the options
# of sk-launcher's own table (stamp/options.cpp), which --help is made from:
# no option left out, none named that the command does not have. The page's
# names are those of its SYNOPSIS and of the headings of its OPTIONS; the
# README's those of its table's first column. Words beginning "--sk-" are
# the launcher's own and the link command's, not sk-launcher's options.
cmake_minimum_required(VERSION 3.20)

# The option names in text, in order, each once, "--sk-" ones left out.
function(names_in var text)
  string(REGEX MATCHALL "(^|[][ `\"(,])--?[a-z][a-z0-9-]*" found "${text}")
  set(names "")
  foreach(name IN LISTS found)
    string(REGEX REPLACE "^[^-]" "" name "${name}")
    if(NOT name MATCHES "^--sk-")
      list(APPEND names "${name}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES names)
  set(${var} "${names}" PARENT_SCOPE)
endfunction()

set(command ${EMULATOR} "${NAMES}")
execute_process(COMMAND ${command} OUTPUT_VARIABLE out RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NAMES} ended with ${status}")
endif()
string(REPLACE "\r" "" out "${out}")
string(REGEX REPLACE "\n$" "" out "${out}")
string(REPLACE "\n" ";" table "${out}")

# The manual page: the SYNOPSIS whole, and the line after each .TP of the
# OPTIONS.
file(STRINGS "${SOURCE}/doc/sk-launcher.1.in" page)
set(section "")
set(heading FALSE)
set(page_text "")
foreach(line IN LISTS page)
  string(REPLACE "\\-" "-" line "${line}")
  if(line MATCHES "^\\.SH +\"?([^\"]*)")
    set(section "${CMAKE_MATCH_1}")
  elseif(section STREQUAL "SYNOPSIS" OR (section STREQUAL "OPTIONS" AND heading))
    string(APPEND page_text " ${line}\n")
  endif()
  set(heading FALSE)
  if(line STREQUAL ".TP")
    set(heading TRUE)
  endif()
endforeach()
names_in(page_names "${page_text}")

# The README: the first cell of each row of the table under
# "### sk-launcher".
file(STRINGS "${SOURCE}/README.md" readme)
set(inside FALSE)
set(readme_text "")
foreach(line IN LISTS readme)
  if(line MATCHES "^### ")
    set(inside FALSE)
    if(line STREQUAL "### sk-launcher")
      set(inside TRUE)
    endif()
  elseif(inside AND line MATCHES "^\\| *`")
    string(REPLACE "\\|" "" line "${line}")
    string(REGEX MATCH "^\\|[^|]*" cell "${line}")
    string(APPEND readme_text " ${cell}\n")
  endif()
endforeach()
names_in(readme_names "${readme_text}")

set(errors "")
foreach(place IN ITEMS page readme)
  if(place STREQUAL "page")
    set(what "the manual page (doc/sk-launcher.1.in)")
  else()
    set(what "the README's sk-launcher reference")
  endif()
  set(missing "${table}")
  list(REMOVE_ITEM missing ${${place}_names})
  set(extra "${${place}_names}")
  list(REMOVE_ITEM extra ${table})
  if(missing)
    string(APPEND errors "${what} does not name ${missing}\n")
  endif()
  if(extra)
    string(APPEND errors "${what} names ${extra}, which sk-launcher does not take\n")
  endif()
  if(NOT ${place}_names)
    string(APPEND errors "${what} names no option at all\n")
  endif()
endforeach()
if(errors)
  message(FATAL_ERROR "${errors}")
endif()
list(LENGTH table count)
message(STATUS "the manual page and the README name the ${count} options of sk-launcher")
