# Read by ctest in each directory of a tree made with StagekitLaunchAll.cmake,
# before the directory's tests, with _sk_run_words set to the emulator that
# the tree's CMake commands have: sk-run, the toolchain's emulator, "--".
# Each test whose command is a program in .libs is run after those words, so
# that sk-run starts the program's launcher; any other stays as it is.
if(COMMAND _sk_launch_all_tests_read)
  return()
endif()
function(_sk_launch_all_tests_read)
endfunction()

# The test's words are read one by one (ARGV<n>), since a word may hold a
# ";", and handed on quoted.
function(add_test name)
  set(words "")
  if(ARGC GREATER 1 AND ARGV1 MATCHES "(^|/)[.]libs/[^/]+$")
    set(words ${_sk_run_words})
  endif()
  if(ARGC GREATER 1)
    math(EXPR last "${ARGC} - 1")
    foreach(i RANGE 1 ${last})
      list(LENGTH words n)
      # An empty word, or one with a ";", cannot be a list's item.
      set(word_${n} "${ARGV${i}}")
      list(APPEND words "@${n}")
    endforeach()
  endif()
  set(call "_add_test(\"${name}\"")
  foreach(word IN LISTS words)
    if(word MATCHES "^@([0-9]+)$")
      set(word "${word_${CMAKE_MATCH_1}}")
    endif()
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    string(REPLACE "$" "\\$" word "${word}")
    string(APPEND call " \"${word}\"")
  endforeach()
  cmake_language(EVAL CODE "${call})")
endfunction()
