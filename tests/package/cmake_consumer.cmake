# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen>
#       [-DWINEPREFIX=<dir>]
#       [-DSTEP_DIR=<name of its scratch directory, default cmake>]
#       [-DSTUB_ROUTE=ON: the launchers written over a linked stub]
#       -P cmake_consumer.cmake
#
# The CMake consumer, copied out of the source tree, configured against the
# prefix with find_package (given a wine prefix, cross-compiled with the
# installed toolchain file and told to run its programs in that prefix),
# built, its tests run by ctest, and its launchers run.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
# Its scratch directory, one per generator run.
if(NOT STEP_DIR)
  set(STEP_DIR cmake)
endif()
set(src "${WORK}/${STEP_DIR}/src")
set(build "${WORK}/${STEP_DIR}/build")
copy_consumers("${src}")
file(REMOVE_RECURSE "${build}")
if(WINEPREFIX)
  empty_home("${WORK}/${STEP_DIR}/home")
endif()
# A prefix of its own, whose template this step changes while the other
# generators' steps run.
file(REMOVE_RECURSE "${WORK}/${STEP_DIR}/prefix")
file(COPY "${prefix}/" DESTINATION "${WORK}/${STEP_DIR}/prefix")
set(prefix "${WORK}/${STEP_DIR}/prefix")
if(WINEPREFIX)
  set(template "${prefix}/lib/stagekit/sk-launcher-template-windows.exe")
else()
  set(template "${prefix}/lib/stagekit/sk-launcher-template-native")
endif()
set(args -S "${src}/cmake-project" -B "${build}" -G "${GENERATOR}"
    "-DCMAKE_PREFIX_PATH=${prefix}")
if(STUB_ROUTE)
  list(APPEND args -DSK_LAUNCHER_ROUTE=stub)
endif()
list(APPEND args ${cross_args})
# A multi-configuration tree's launchers, as its programs, are in a
# directory of their configuration's.
set(bin bin)
if(GENERATOR MATCHES "Multi-Config")
  set(bin bin/Debug)
endif()
run("configuring the CMake consumer" 20 COMMAND "${CMAKE_COMMAND}" ${args})
# Under CMake 4 its policies are 4.0's: the native tests below, whose
# commands must be the launchers' files, have no emulator before them.
if(CMAKE_VERSION VERSION_GREATER_EQUAL 4.0)
  file(STRINGS "${build}/CMP0158.txt" cmp0158)
  if(NOT cmp0158 STREQUAL "NEW")
    message(FATAL_ERROR "the CMake consumer has CMP0158 '${cmp0158}' under CMake ${CMAKE_VERSION}, not NEW")
  endif()
endif()
run("building the CMake consumer" 10 COMMAND "${CMAKE_COMMAND}" --build "${build}")
# A multi-configuration tree's tests are those of a configuration: the
# one built by default.
if(GENERATOR MATCHES "Multi-Config")
  set(ctest_config -C Debug)
  set(install_config --config Debug)
endif()
run("the CMake consumer's ctest" 10 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
    ${ctest_config} --output-on-failure --no-tests=error)
# What ctest starts: the launcher's file, after the emulator when there is
# one; the command, a program of the build host, with none.
run("ctest --show-only" 5 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
    ${ctest_config} --show-only=json-v1 STATUS rc OUTPUT json ERROR err)
# Both forms of launcher, targets both.
if(emulator)
  set(greeter_command ${emulator} "${build}/${bin}/greeter.exe" "a b")
  set(greeter_listed_command ${emulator} "${build}/${bin}/greeter_listed.exe" "a b")
else()
  set(greeter_command "${build}/${bin}/greeter" "a b")
  set(greeter_listed_command "${build}/${bin}/greeter_listed" "a b")
endif()
set(sk-launcher_command "${prefix}/bin/sk-launcher" --version)
string(JSON count LENGTH "${json}" tests)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
  string(JSON name GET "${json}" tests ${i} name)
  if(DEFINED ${name}_command)
    string(JSON words LENGTH "${json}" tests ${i} command)
    math(EXPR words "${words} - 1")
    set(command "")
    foreach(j RANGE ${words})
      string(JSON word GET "${json}" tests ${i} command ${j})
      list(APPEND command "${word}")
    endforeach()
    if(NOT command STREQUAL ${name}_command)
      message(FATAL_ERROR "ctest starts the test ${name} as\n  ${command}\nnot\n  ${${name}_command}")
    endif()
    unset(${name}_command)
  endif()
endforeach()
if(DEFINED greeter_command OR DEFINED greeter_listed_command OR DEFINED sk-launcher_command)
  message(FATAL_ERROR "the CMake consumer's ctest has no test greeter or sk-launcher:\n${json}")
endif()
check_runs("${build}/${bin}" greeter greeter_listed plain_greeter greeter-named)
# Each launcher of the target form is the file named after its program (or
# its OUTPUT_NAME), and SK_LAUNCHER_FILE and $<TARGET_FILE:> say so.
file(GLOB listings "${build}/launcher_files-*.txt")
if(GENERATOR MATCHES "Multi-Config")
  set(listings "${build}/launcher_files-Debug.txt")
endif()
set(expected_files "greeter ${build}/${bin}/greeter${exe} ${build}/${bin}/greeter${exe}"
    "plain_greeter_run ${build}/${bin}/plain_greeter${exe} ${build}/${bin}/plain_greeter${exe}"
    "named_greeter_run ${build}/${bin}/greeter-named${exe} ${build}/${bin}/greeter-named${exe}")
foreach(listing IN LISTS listings)
  file(STRINGS "${listing}" got ENCODING UTF-8)
  if(NOT got STREQUAL expected_files)
    message(FATAL_ERROR "${listing} holds\n  ${got}\nnot\n  ${expected_files}")
  endif()
endforeach()
if(NOT listings OR NOT EXISTS "${build}/${bin}/.libs/plain_greeter${exe}")
  message(FATAL_ERROR "no launcher listing in ${build}, or no program in bin/.libs")
endif()
# all builds a program outside all through its launcher.
check_runs("${build}/${bin}" hidden_greeter)
# The places taken from the program's own directory and from $<CONFIG>.
set(config "")
set(config_dir "")
if(GENERATOR MATCHES "Multi-Config")
  set(config Debug)
  set(config_dir /Debug)
endif()
check_runs("${build}/placed${config_dir}" greeter)
check_runs("${build}/per-${config}" greeter)

# A second build does nothing; a changed input stamps again the launchers
# it is an input of, and nothing else: no program is linked again, and
# every other launcher keeps its bytes.
set(launchers "${bin}/greeter${exe}" "${bin}/greeter-named${exe}" "${bin}/plain_greeter${exe}")
if(emulator)
  # The GUI launchers and their SUBSYSTEM console twin.
  list(APPEND launchers "gui/gui_greeter${exe}" "gui/gui_as_console${exe}")
endif()
function(check_stamps what expected)
  foreach(file IN LISTS launchers)
    file(SHA256 "${build}/${file}" "before_${file}")
  endforeach()
  run("${what}" 20 COMMAND "${CMAKE_COMMAND}" --build "${build}" STATUS rc OUTPUT out ERROR err)
  set(changed "")
  foreach(file IN LISTS launchers)
    file(SHA256 "${build}/${file}" after)
    if(NOT after STREQUAL before_${file})
      list(APPEND changed "${file}")
    endif()
  endforeach()
  list(SORT changed)
  list(SORT expected)
  set(wrong "")
  if(out MATCHES "Linking [^\r\n]*\\.libs/")
    set(wrong "a program was linked again")
  elseif(NOT expected AND out MATCHES "Linking|Stamping")
    set(wrong "it did something")
  elseif(NOT changed STREQUAL expected)
    set(wrong "[${changed}] changed, not [${expected}]")
  endif()
  if(NOT rc EQUAL 0 OR wrong)
    message(FATAL_ERROR "${what}: status ${rc}: ${wrong}:\n${out}${err}")
  endif()
endfunction()
check_stamps("a second build" "")
run("configuring the CMake consumer with one more directory" 20
    COMMAND "${CMAKE_COMMAND}" "-DSK_TEST_EXTRA_DIR=/opt/sk-extra" "${build}")
check_stamps("a build after one launcher's input changed" "${bin}/plain_greeter${exe}")
run("the launcher's script" 5 COMMAND ${emulator} "${build}/${bin}/plain_greeter${exe}" --sk-dump-script
    STATUS rc OUTPUT out ERROR err)
if(NOT out MATCHES "/opt/sk-extra")
  message(FATAL_ERROR "bin/plain_greeter${exe} was not stamped again: its script is\n${out}${err}")
endif()
check_stamps("a build after that" "")
# A launcher whose bytes would stay as they are is left as it is: the
# template's bytes change (one unused byte of its header).
run("changing a byte of the template" 5
    COMMAND sh -c "printf '\\001' | dd of=\"$1\" bs=1 seek=10 conv=notrunc 2>/dev/null" sh "${template}")
check_stamps("a build after the template changed" "${launchers}")
# One that went missing is made again, and only it.
file(SHA256 "${build}/${bin}/greeter-named${exe}" removed_bytes)
file(SHA256 "${build}/${bin}/greeter${exe}" other_bytes)
file(REMOVE "${build}/${bin}/greeter-named${exe}")
run("a build after a launcher was removed" 20 COMMAND "${CMAKE_COMMAND}" --build "${build}")
if(EXISTS "${build}/${bin}/greeter-named${exe}")
  file(SHA256 "${build}/${bin}/greeter-named${exe}" made_bytes)
endif()
file(SHA256 "${build}/${bin}/greeter${exe}" other_after)
if(NOT made_bytes STREQUAL removed_bytes OR NOT other_after STREQUAL other_bytes)
  message(FATAL_ERROR "bin/greeter-named${exe} was removed: it must be made again as it was, "
      "and bin/greeter${exe} stay as it was")
endif()
check_stamps("a build after that" "")
# A launcher's target builds it; so does a custom command that runs it,
# before it runs it.
file(SHA256 "${build}/${bin}/plain_greeter${exe}" plain_bytes)
file(REMOVE "${build}/${bin}/greeter-named${exe}" "${build}/${bin}/plain_greeter${exe}")
run("building the custom command that runs a launcher" 20
    COMMAND "${CMAKE_COMMAND}" --build "${build}" --target greeted)
run("building a launcher's target" 20
    COMMAND "${CMAKE_COMMAND}" --build "${build}" --target plain_greeter_run)
foreach(file IN ITEMS greeter-named plain_greeter)
  if(NOT EXISTS "${build}/${bin}/${file}${exe}")
    message(FATAL_ERROR "${build}/${bin}/${file}${exe} was removed and not made again by its target")
  endif()
endforeach()
file(SHA256 "${build}/${bin}/greeter-named${exe}" made_bytes)
file(SHA256 "${build}/${bin}/plain_greeter${exe}" plain_after)
if(NOT made_bytes STREQUAL removed_bytes OR NOT plain_after STREQUAL plain_bytes
   OR NOT EXISTS "${build}/app/greeted.txt")
  message(FATAL_ERROR "the custom command that runs bin/greeter-named${exe} did not run, "
      "or the launcher was made again with other bytes")
endif()
check_stamps("a build after that" "")
if(GENERATOR MATCHES "Multi-Config")
  # Another configuration's build leaves this one's launchers and programs
  # as they were, and its own launchers run its own programs with its own
  # libraries.
  file(GLOB_RECURSE debug_files LIST_DIRECTORIES false "${build}/bin/Debug/*")
  # The launcher of a file, one rule for every configuration, is the last
  # one built's.
  list(FILTER debug_files EXCLUDE REGEX "/greeter_listed$")
  foreach(file IN LISTS debug_files)
    file(SHA256 "${file}" "debug_${file}")
    file(TIMESTAMP "${file}" "debug_time_${file}" "%s")
  endforeach()
  run("building the Release configuration" 20
      COMMAND "${CMAKE_COMMAND}" --build "${build}" --config Release)
  foreach(file IN LISTS debug_files)
    file(SHA256 "${file}" after)
    file(TIMESTAMP "${file}" time "%s")
    if(NOT after STREQUAL debug_${file} OR NOT time STREQUAL debug_time_${file})
      message(FATAL_ERROR "building Release changed ${file}")
    endif()
  endforeach()
  check_runs("${build}/bin/Release" greeter)
  run("the Release launcher's script" 5 COMMAND "${build}/bin/Release/greeter" --sk-dump-script
      STATUS rc OUTPUT out ERROR err)
  if(NOT out MATCHES "greet/Release" OR out MATCHES "Debug")
    message(FATAL_ERROR "bin/Release/greeter does not take Release's libraries alone:\n${out}${err}")
  endif()
endif()

# Installed: the program, not the launcher, whatever directory names it;
# one warning for each launcher, that says why.
set(installed "${WORK}/${STEP_DIR}/installed")
file(REMOVE_RECURSE "${installed}")
run("installing the CMake consumer" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}"
    ${install_config} --prefix "${installed}" STATUS rc OUTPUT out ERROR err)
string(REGEX REPLACE "[ \r\n]+" " " said "${out}${err}")
file(SHA256 "${build}/${bin}/.libs/greeter${exe}" program_hash)
if(EXISTS "${installed}/bin/greeter${exe}")
  file(SHA256 "${installed}/bin/greeter${exe}" installed_hash)
endif()
string(REGEX MATCHALL "nothing installed: [^ ]+ is a launcher" warned "${said}")
set(expected_warnings "nothing installed: greeter is a launcher"
    "nothing installed: greeter_listed is a launcher"
    "nothing installed: plain_greeter_run is a launcher")
list(SORT warned)
if(NOT rc EQUAL 0 OR NOT installed_hash STREQUAL program_hash
   OR EXISTS "${installed}/bin/plain_greeter${exe}" OR EXISTS "${installed}/bin/greeter_listed${exe}"
   OR NOT warned STREQUAL expected_warnings
   OR NOT said MATCHES "install its program plain_greeter instead")
  message(FATAL_ERROR "the install of the CMake consumer (status ${rc}) must install "
      "bin/greeter${exe} as the program and refuse bin/plain_greeter${exe}:\n${out}${err}")
endif()

# Refused when the build system is written, in one line naming both.
set(refusals
    two_launchers "sk_add_launcher\\(greeter_again\\): PROGRAM greeter_program has the launcher greeter already"
    same_file "sk_add_launcher\\(third_greeter_run\\): its file .*/bin/(\\$<CONFIG>/)?greeter-named${exe} is the launcher named_greeter_run's already"
    executable_file "sk_add_launcher\\(fourth_greeter_run\\): its file .*/bin/greeter-clash${exe} is the executable clash's"
    renamed "sk_add_launcher\\(plain_greeter_run\\): the OUTPUT_NAME of plain_greeter became renamed_greeter after its launcher took plain_greeter"
    moved "sk_add_launcher\\(plain_greeter_run\\): the RUNTIME_OUTPUT_DIRECTORY of plain_greeter became '[^']*/elsewhere' after its launcher plain_greeter_run took '[^']*/[.]libs>'"
    moved_debug "sk_add_launcher\\(plain_greeter_run\\): the RUNTIME_OUTPUT_DIRECTORY_DEBUG of plain_greeter became"
    suffix "sk_add_launcher\\(plain_greeter_run\\): the SUFFIX of plain_greeter became '[.]bin' after its launcher plain_greeter_run took"
    route "sk_add_launcher\\(greeter\\): SK_LAUNCHER_ROUTE is link, stub or empty, not 'fast'"
    spaced_name "sk_add_launcher\\(spaced_greeter_run\\): the program's file name 'greet er(\\.exe)?' \\(the OUTPUT_NAME of spaced_greeter\\) cannot stand in the companion script"
    letter_name "sk_add_launcher\\(letter_greeter_run\\): the program's file name 'grüßer(\\.exe)?' \\(the OUTPUT_NAME of letter_greeter\\) cannot stand"
    listed_name "sk_add_launcher\\(spaced_listed\\): the program's file name 'my tool(\\.exe)?' \\(the TARGET_PROGRAM\\) cannot stand"
    semicolon_dir "sk_add_launcher\\(semicolon_greeter_run\\): the OUTPUT_DIRECTORY '[^']*/a.b' holds a '.' or a line feed"
    genex_dir "sk_add_launcher\\(genex_greeter_run\\): the OUTPUT_DIRECTORY '[$]<TARGET_FILE_DIR:greet>' holds a generator expression"
    target_name "sk_add_launcher\\(blank greeter\\): 'blank greeter' is no name of a target"
    file_dir "sk_add_launcher\\(filed_greeter_run\\): its directory .*/filed is a file"
    program_genex_dir "sk_add_launcher\\(odd_greeter_run\\): the RUNTIME_OUTPUT_DIRECTORY of odd_greeter '[^']*/[$]<LOWER_CASE:ODD>' holds a generator expression"
    program_name "sk_add_launcher\\(self_greeter\\): the launcher's target cannot be named as its program's target self_greeter.*name it otherwise")
while(refusals)
  list(POP_FRONT refusals case pattern)
  # There each configuration of an executable has a directory of its own.
  if(case STREQUAL "executable_file" AND GENERATOR MATCHES "Multi-Config")
    continue()
  endif()
  # A single-configuration tree without a build type has no
  # configuration's own directory.
  if(case STREQUAL "moved_debug" AND NOT GENERATOR MATCHES "Multi-Config")
    continue()
  endif()
  file(REMOVE_RECURSE "${WORK}/${STEP_DIR}/refused")
  set(refused_args ${args})
  list(FIND refused_args "${build}" at)
  list(REMOVE_AT refused_args ${at})
  list(INSERT refused_args ${at} "${WORK}/${STEP_DIR}/refused")
  run("configuring the CMake consumer with the refusal ${case}" 20
      COMMAND "${CMAKE_COMMAND}" ${refused_args} "-DSK_TEST_REFUSE=${case}"
      STATUS rc OUTPUT out ERROR err)
  string(REGEX REPLACE "[ \r\n]+" " " said "${err}")
  if(rc EQUAL 0 OR NOT said MATCHES "${pattern}")
    message(FATAL_ERROR "the refusal ${case}: status ${rc}, not the message ${pattern}:\n${out}${err}")
  endif()
endwhile()
# The launcher of the target form records the tree's directories relative
# to itself: a copy of the tree runs on its own, the original gone.
set(copy "${WORK}/${STEP_DIR}/copied build")
file(REMOVE_RECURSE "${copy}")
file(COPY "${build}/" DESTINATION "${copy}")
file(RENAME "${build}" "${build}.away")
check_runs("${copy}/${bin}" greeter)
file(RENAME "${build}.away" "${build}")
if(WINEPREFIX)
  # The toolchain file's default prefix, made when the given one is missed:
  # the user's, in HOME's cache (check_home), or with no HOME the tree's.
  if(EXISTS "${build}/wineprefix")
    message(FATAL_ERROR "the consumer made a wine prefix of its own, not using ${WINEPREFIX}")
  endif()
  check_home("${WORK}/${STEP_DIR}/home")
endif()
