# cmake -DSTEP=install|cpack|cmake|make -DWORK=<scratch> [options] -P package.cmake
#
# The installed package, used as a project of someone else's would use it.
#   install  -DTREE=<this build tree> -DTREE_KIND=native|windows
#            cmake --install of the tree into a staging prefix, which is then
#            moved to <scratch>/prefix (nothing may depend on where it was
#            installed); the prefix must hold exactly the expected files.
#   cpack    -DTREE=<this build tree> -DVERSION=<the project's>: cpack's .tar.gz and .deb of the tree
#            must hold exactly the files of the installed prefix, the
#            programs executable.
#   cmake    -DCONSUMERS=<tests/consumers> -DGENERATOR=<gen> [-DWINEPREFIX=<dir>]
#            [-DSTEP_DIR=<name of its scratch directory, default cmake>]
#            [-DSTUB_ROUTE=ON: the launchers written over a linked stub]:
#            the CMake consumer, copied out of the source tree, configured
#            against the prefix with find_package (given a wine prefix,
#            cross-compiled with the installed toolchain file and told to
#            run its programs in that prefix), built, its tests run by
#            ctest, and its launchers run.
#   shapes   -DCONSUMERS=... [-DWINEPREFIX=<dir>]: the table of link shapes,
#            configured, each launcher's runtime libraries those expected.
#   make     -DCONSUMERS=... -DWINEPREFIX=<dir>: the Makefile consumer,
#            copied likewise, built by make with the installed sk-launcher,
#            and run.
#   example  -DEXAMPLE=<example/> [-DWINEPREFIX=<dir>]: the README's quick
#            start, copied and built by its own script, tested, installed
#            and run; under wine also its launcher made by hand.
# Run: the program started directly from .libs must fail (its libraries are
# not found), and through its launcher print both libraries' texts and its
# arguments and end with status 0. Under wine, through the installed wine
# runner, and with HOME an empty directory for the whole step, which must
# stay empty: the runner keeps wine's desktop integration out of it.
cmake_minimum_required(VERSION 3.20)
set(prefix "${WORK}/prefix")
# The cmake step's scratch directory, one per generator run.
if(NOT STEP_DIR)
  set(STEP_DIR "${STEP}")
endif()
set(package_dir "${prefix}/lib/cmake/StagekitLauncher")
if(WINEPREFIX)
  set(emulator "${package_dir}/wine-run" "${WINEPREFIX}")
endif()

# One child, waited for at most <seconds>; a child that takes longer is
# killed and the step fails naming it. The limits, a sum of at most 60 s in
# one step, stay below the suite's ctest timeout, so that the step that
# hangs is the one reported.
function(run what seconds)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "DIR;STATUS;OUTPUT;ERROR" "COMMAND")
  if(NOT arg_DIR)
    set(arg_DIR "${WORK}")
  endif()
  file(MAKE_DIRECTORY "${arg_DIR}")
  execute_process(COMMAND ${arg_COMMAND} WORKING_DIRECTORY "${arg_DIR}" TIMEOUT ${seconds}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc MATCHES "timeout")
    message(FATAL_ERROR "${what}: no end within ${seconds} s, killed: ${arg_COMMAND}\n${out}${err}")
  elseif(NOT rc MATCHES "^-?[0-9]+$")
    message(FATAL_ERROR "${what}: ${rc}: ${arg_COMMAND}\n${out}${err}")
  endif()
  if(arg_STATUS)
    set(${arg_STATUS} ${rc} PARENT_SCOPE)
    set(${arg_OUTPUT} "${out}" PARENT_SCOPE)
    set(${arg_ERROR} "${err}" PARENT_SCOPE)
  elseif(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed with status ${rc}:\n${out}${err}")
  endif()
endfunction()

# Copies the consumers to the scratch directory: they build out of the
# source tree, as a project of its own would.
function(copy_consumers dest)
  file(REMOVE_RECURSE "${dest}")
  file(COPY "${CONSUMERS}/" DESTINATION "${dest}")
endfunction()

# The program alone fails; each launcher starts it with its libraries found.
function(check_runs bin_dir)
  if(emulator)
    set(suffix .exe)
  else()
    set(suffix "")
  endif()
  run("the program alone" 5 COMMAND ${emulator} "${bin_dir}/.libs/greeter${suffix}" a
      STATUS alone OUTPUT out ERROR err)
  if(alone EQUAL 0)
    message(FATAL_ERROR "${bin_dir}/.libs/greeter${suffix} ran without its launcher:\n${out}")
  endif()
  foreach(launcher IN LISTS ARGN)
    set(file "${bin_dir}/${launcher}${suffix}")
    run("the launcher ${launcher}" 5 COMMAND ${emulator} "${file}" "a b" "x\"y"
        STATUS rc OUTPUT out ERROR err)
    # A Windows program's text mode may end its lines with a carriage return.
    string(REPLACE "\r\n" "\n" out "${out}")
    set(expected "hello from libgreet\nhello from libinner\narg a b\narg x\"y\n")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
      message(FATAL_ERROR "${file}: status ${rc}, output\n[${out}]\nexpected status 0 and\n[${expected}]\nstandard error:\n${err}")
    endif()
  endforeach()
  message(STATUS "${bin_dir}: the program alone fails (status ${alone}), through ${ARGN} it runs")
endfunction()

# The files under <dir>, sorted, in <out>. The programs among them, and
# nothing else, must be executable.
function(list_files out dir)
  file(GLOB_RECURSE got LIST_DIRECTORIES false RELATIVE "${dir}" "${dir}/*")
  list(SORT got)
  set(programs ${got})
  list(FILTER programs INCLUDE REGEX "^bin/|^lib/stagekit/|/wine-(run|prefix)$")
  run("find -perm" 5 DIR "${dir}" COMMAND find . -type f -perm -0100
      STATUS rc OUTPUT executable ERROR err)
  string(REGEX REPLACE "(^|\n)[.]/" "\\1" executable "${executable}")
  string(STRIP "${executable}" executable)
  string(REPLACE "\n" ";" executable "${executable}")
  list(SORT executable)
  if(NOT rc EQUAL 0 OR NOT executable STREQUAL programs)
    message(FATAL_ERROR "in ${dir} the executable files are\n  ${executable}\nexpected\n  ${programs}\n${err}")
  endif()
  set(${out} "${got}" PARENT_SCOPE)
endfunction()

# A Windows machine without the build host's files: a copy of the wine
# prefix whose drive Z: is gone, with <dir> copied into C:\<name>. Its
# wineserver is the caller's to stop, with stop_machine.
function(make_machine machine dir name)
  file(REMOVE_RECURSE "${machine}")
  file(MAKE_DIRECTORY "${machine}")
  # The prefix is in use by other tests while it is copied: a temporary
  # file of wine's may go between the listing and the read.
  run("copying the wine prefix" 20 COMMAND sh -c
      "tar -C \"$1\" --ignore-failed-read -cf - . 2>/dev/null | tar -C \"$2\" -xf -" sh
      "${WINEPREFIX}" "${machine}")
  file(REMOVE "${machine}/dosdevices/z:")
  file(COPY "${dir}/" DESTINATION "${machine}/drive_c/${name}")
  run("drive Z: of the machine" 10 DIR "${machine}/drive_c" COMMAND "${package_dir}/wine-run"
      "${machine}" cmd /c "if exist Z:\\ (exit 1) else (exit 0)")
endfunction()
function(stop_machine machine)
  execute_process(COMMAND sh -c "WINEPREFIX=\"$1\" wineserver -k; WINEPREFIX=\"$1\" wineserver -w" sh
      "${machine}" ERROR_QUIET)
  file(REMOVE_RECURSE "${machine}")
endfunction()

# Wine writes into HOME (or the XDG directories, when set) unless it is kept
# out: the step runs with HOME an empty directory of its own.
function(empty_home dir)
  file(REMOVE_RECURSE "${dir}")
  file(MAKE_DIRECTORY "${dir}")
  set(ENV{HOME} "${dir}")
  foreach(var IN ITEMS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DESKTOP_DIR)
    unset(ENV{${var}})
  endforeach()
endfunction()
function(check_home dir)
  file(GLOB written LIST_DIRECTORIES true RELATIVE "${dir}" "${dir}/*")
  if(written)
    message(FATAL_ERROR "wine wrote into HOME (${dir}): ${written}")
  endif()
endfunction()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK}/staging" "${prefix}" "${WORK}/default_template")
  run("cmake --install" 10 COMMAND "${CMAKE_COMMAND}" --install "${TREE}" --prefix "${WORK}/staging")
  file(RENAME "${WORK}/staging" "${prefix}")
  set(expected
      bin/sk-launcher
      lib/cmake/StagekitLauncher/SkAddLauncher.cmake
      lib/cmake/StagekitLauncher/SkInstallDlls.cmake
      lib/cmake/StagekitLauncher/SkLinkClosure.cmake
      lib/cmake/StagekitLauncher/SkToolchainDlls.cmake
      lib/cmake/StagekitLauncher/StagekitLauncherConfig.cmake
      lib/cmake/StagekitLauncher/StagekitLauncherConfigVersion.cmake
      lib/cmake/StagekitLauncher/mingw-w64-x86_64.cmake
      lib/cmake/StagekitLauncher/wine-prefix
      lib/cmake/StagekitLauncher/wine-run
      share/doc/stagekit-launcher/LICENSE
      share/man/man1/sk-launcher.1)
  if(TREE_KIND STREQUAL "windows")
    list(APPEND expected bin/sk-launcher.exe lib/stagekit/sk-launcher-template-windows.exe)
  else()
    list(APPEND expected lib/stagekit/sk-launcher-template-native)
  endif()
  list(SORT expected)
  list_files(got "${prefix}")
  if(NOT got STREQUAL expected)
    message(FATAL_ERROR "the installed prefix holds\n  ${got}\nexpected\n  ${expected}")
  endif()
  # The installed command finds the installed template by itself.
  if(TREE_KIND STREQUAL "windows")
    set(platform --platform windows)
  endif()
  file(MAKE_DIRECTORY "${WORK}/default_template")
  run("the installed sk-launcher" 10 COMMAND "${prefix}/bin/sk-launcher" --target x.exe ${platform}
      -o "${WORK}/default_template/x")
elseif(STEP STREQUAL "cpack")
  set(out "${WORK}/cpack")
  file(REMOVE_RECURSE "${out}")
  # CPack's .deb writer cannot read a file name beyond ASCII in a locale of
  # another character set, the POSIX one of a container among them: there
  # it runs, as the README says, in C.UTF-8.
  run("locale charmap" 5 COMMAND locale charmap STATUS rc OUTPUT charmap ERROR err)
  if(NOT charmap MATCHES "^UTF-8")
    set(ENV{LC_ALL} C.UTF-8)
  endif()
  run("cpack" 20 COMMAND "${CMAKE_CPACK_COMMAND}" --config "${TREE}/CPackConfig.cmake" -B "${out}")
  list_files(installed "${prefix}")
  file(GLOB tgz "${out}/*.tar.gz")
  file(GLOB deb "${out}/*.deb")
  list(LENGTH tgz tgz_count)
  list(LENGTH deb deb_count)
  if(NOT tgz_count EQUAL 1 OR NOT deb_count EQUAL 1)
    message(FATAL_ERROR "cpack made [${tgz}] and [${deb}], not one .tar.gz and one .deb")
  endif()
  # The archive holds one directory named after itself; the .deb installs
  # below /usr.
  get_filename_component(top "${tgz}" NAME)
  string(REGEX REPLACE "[.]tar[.]gz$" "" top "${top}")
  run("unpacking ${tgz}" 5 DIR "${out}/tgz" COMMAND "${CMAKE_COMMAND}" -E tar xf "${tgz}")
  run("unpacking ${deb}" 5 COMMAND dpkg-deb -x "${deb}" "${out}/deb")
  foreach(kind IN ITEMS tgz deb)
    if(kind STREQUAL "tgz")
      set(root "${top}")
    else()
      set(root usr)
    endif()
    file(GLOB entries LIST_DIRECTORIES true RELATIVE "${out}/${kind}" "${out}/${kind}/*")
    if(NOT entries STREQUAL root)
      message(FATAL_ERROR "${${kind}} holds [${entries}] at its top, not ${root} alone")
    endif()
    list_files(got "${out}/${kind}/${root}")
    if(NOT got STREQUAL installed)
      message(FATAL_ERROR "${${kind}} holds\n  ${got}\nthe installed prefix\n  ${installed}")
    endif()
  endforeach()
  run("dpkg-deb --field" 5 COMMAND dpkg-deb --field "${deb}" Version
      STATUS rc OUTPUT version ERROR err)
  string(STRIP "${version}" version)
  if(NOT rc EQUAL 0 OR NOT version STREQUAL VERSION)
    message(FATAL_ERROR "${deb} has the version '${version}', not ${VERSION}")
  endif()
  message(STATUS "${tgz} and ${deb} hold the installed files")
elseif(STEP STREQUAL "cmake")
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
  if(WINEPREFIX)
    list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${package_dir}/mingw-w64-x86_64.cmake"
        "-DSK_WINEPREFIX=${WINEPREFIX}")
  endif()
  # A multi-configuration tree's launchers, as its programs, are in a
  # directory of their configuration's.
  set(bin bin)
  if(GENERATOR MATCHES "Multi-Config")
    set(bin bin/Debug)
  endif()
  run("configuring the CMake consumer" 20 COMMAND "${CMAKE_COMMAND}" ${args})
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
  if(emulator)
    set(exe .exe)
  else()
    set(exe "")
  endif()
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
      route "sk_add_launcher: SK_LAUNCHER_ROUTE is link, stub or empty, not 'fast'"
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
    # The toolchain file's default prefix, made when the given one is missed.
    if(EXISTS "${build}/wineprefix")
      message(FATAL_ERROR "the consumer made a wine prefix of its own, not using ${WINEPREFIX}")
    endif()
    check_home("${WORK}/${STEP_DIR}/home")
  endif()
elseif(STEP STREQUAL "shapes")
  # Configured only, every configuration at once.
  set(src "${WORK}/shapes/src")
  set(build "${WORK}/shapes/build")
  copy_consumers("${src}")
  file(REMOVE_RECURSE "${build}")
  set(args -S "${src}/link-shapes" -B "${build}" -G "Ninja Multi-Config"
      "-DCMAKE_PREFIX_PATH=${prefix}")
  if(WINEPREFIX)
    list(APPEND args "-DCMAKE_TOOLCHAIN_FILE=${package_dir}/mingw-w64-x86_64.cmake"
        "-DSK_WINEPREFIX=${WINEPREFIX}")
  endif()
  run("configuring the link shapes" 20 COMMAND "${CMAKE_COMMAND}" ${args})
  file(GLOB expected_files RELATIVE "${build}/expected" "${build}/expected/*.txt")
  list(LENGTH expected_files rows)
  if(rows LESS 20)
    message(FATAL_ERROR "${build}/expected holds ${rows} files, not two for each row")
  endif()
  set(wrong "")
  foreach(expected_file IN LISTS expected_files)
    string(REGEX REPLACE "-([A-Za-z]+)[.]txt$" "" row "${expected_file}")
    set(config "${CMAKE_MATCH_1}")
    file(STRINGS "${build}/expected/${expected_file}" expected ENCODING UTF-8)
    # The row's block of the directory's list of launchers ('=' and an
    # argument a line, an empty line after each launcher's).
    file(READ "${build}/sk/launchers-${config}.list" text)
    string(REPLACE "\n\n" ";" blocks "${text}")
    set(lines "")
    foreach(block IN LISTS blocks)
      if(block MATCHES "^=--target\n=${row}(\\.exe)?\n")
        string(REGEX MATCHALL "\n=--lib-dir-of=[^\n]+" lines "${block}")
      endif()
    endforeach()
    list(TRANSFORM lines REPLACE "^\n=--lib-dir-of=" "")
    list(SORT expected)
    list(SORT lines)
    if(NOT lines STREQUAL expected)
      string(APPEND wrong "\n  ${row} (${config}): [${lines}], expected [${expected}]")
    endif()
  endforeach()
  if(wrong)
    message(FATAL_ERROR "the launchers' runtime libraries:${wrong}")
  endif()
  message(STATUS "${rows} rows and configurations of link shapes: each launcher's libraries as expected")
elseif(STEP STREQUAL "make")
  set(src "${WORK}/make/src")
  copy_consumers("${src}")
  empty_home("${WORK}/make/home")
  run("building the Makefile consumer" 20 DIR "${src}/make-project"
      COMMAND make "SK_LAUNCHER=${prefix}/bin/sk-launcher")
  check_runs("${src}/make-project/build/bin" greeter)
  # Its PATH holds the toolchain's DLL directories, after the tree's own.
  include("${package_dir}/SkToolchainDlls.cmake")
  _sk_dll_dirs_of_compiler(toolchain_dirs x86_64-w64-mingw32-gcc)
  list(GET toolchain_dirs 0 first)
  string(REPLACE "/" "\\" first "Z:${first}")
  run("the Makefile's launcher, traced" 5 COMMAND ${emulator}
      "${src}/make-project/build/bin/greeter.exe" --sk-debug STATUS rc OUTPUT out ERROR err)
  string(FIND "${err}" "inner\\.libs;${first};" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the Makefile's launcher does not put ${first} after the tree's directories:\n${err}")
  endif()
  check_home("${WORK}/make/home")
elseif(STEP STREQUAL "example")
  # The README's quick start: example/ copied, its build script run as the
  # README says, with the package in $HOME/.local (here a link to the
  # prefix), then its launcher, its program alone and its install.
  if(WINEPREFIX)
    set(kind windows)
    set(suffix .exe)
  else()
    set(kind native)
    set(suffix "")
  endif()
  set(src "${WORK}/example/src")
  set(build "${src}/build-${kind}")
  file(REMOVE_RECURSE "${src}")
  file(COPY "${EXAMPLE}/" DESTINATION "${src}")
  empty_home("${WORK}/example/home")
  file(CREATE_LINK "${prefix}" "${WORK}/example/home/.local" SYMBOLIC)
  if(WINEPREFIX)
    # The tree's warm prefix stands in for the one that configuring would
    # make: a fresh one takes seconds and 700 MB.
    file(MAKE_DIRECTORY "${build}")
    file(CREATE_LINK "${WINEPREFIX}" "${build}/wineprefix" SYMBOLIC)
  endif()
  run("example/build-${kind}.sh" 60 DIR "${src}" COMMAND "./build-${kind}.sh")
  # The launcher is the file that ctest starts for the test hello.
  run("ctest --show-only" 5 COMMAND "${CMAKE_CTEST_COMMAND}" --test-dir "${build}"
      --show-only=json-v1 STATUS rc OUTPUT json ERROR err)
  string(JSON count LENGTH "${json}" tests)
  math(EXPR last "${count} - 1")
  set(launcher "")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" tests ${i} name)
    if(name STREQUAL "hello")
      string(JSON words LENGTH "${json}" tests ${i} command)
      math(EXPR words "${words} - 1")
      string(JSON launcher GET "${json}" tests ${i} command ${words})
    endif()
  endforeach()
  # It stands where the program was expected, under the program's name.
  if(NOT launcher STREQUAL "${build}/hello${suffix}")
    message(FATAL_ERROR "ctest starts the test hello as [${launcher}], not ${build}/hello${suffix}")
  endif()
  # Each file is started with the arguments "a b" c; the status it ends with
  # is in <status>, and on success its output must greet both.
  function(greets file status)
    run("${file}" 5 COMMAND ${emulator} "${file}" "a b" c STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(rc EQUAL 0 AND NOT out STREQUAL "hello, a b\nhello, c\n")
      message(FATAL_ERROR "${file} ended with 0 and printed\n[${out}]\n${err}")
    endif()
    set(${status} ${rc} PARENT_SCOPE)
  endfunction()
  greets("${launcher}" rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the launcher ${launcher} ended with status ${rc}")
  endif()
  # Under wine the program alone does not find its DLL; natively the build
  # RPATH finds it.
  greets("${build}/.libs/hello${suffix}" rc)
  if(WINEPREFIX AND rc EQUAL 0)
    message(FATAL_ERROR "${build}/.libs/hello${suffix} ran without its launcher")
  endif()
  if(WINEPREFIX)
    # The README's launcher made by hand with the command.
    run("example/by-hand.sh" 10 DIR "${src}" COMMAND ./by-hand.sh)
    greets("${build}/hello-by-hand.exe" rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "the launcher made by example/by-hand.sh ended with status ${rc}")
    endif()
  endif()
  run("installing the example" 10 COMMAND "${CMAKE_COMMAND}" --install "${build}" --prefix "${src}/inst")
  greets("${src}/inst/bin/hello${suffix}" rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the installed ${src}/inst/bin/hello${suffix} ended with status ${rc}")
  endif()
  if(WINEPREFIX)
    # The install holds the C++ runtime's DLLs: it runs on a machine
    # without the toolchain.
    make_machine("${WORK}/example/machine" "${src}/inst" hello)
    run("the installed hello on the machine" 10 DIR "${WORK}/example/machine/drive_c"
        COMMAND "${package_dir}/wine-run" "${WORK}/example/machine" "C:\\hello\\bin\\hello.exe"
        "a b" c STATUS rc OUTPUT out ERROR err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "hello, a b\nhello, c\n")
      message(FATAL_ERROR "C:\\hello\\bin\\hello.exe on a machine without Z: ended with ${rc}:\n${out}${err}")
    endif()
    stop_machine("${WORK}/example/machine")
  endif()
  file(GLOB written LIST_DIRECTORIES true RELATIVE "${WORK}/example/home" "${WORK}/example/home/*")
  if(NOT written STREQUAL ".local")
    message(FATAL_ERROR "HOME (${WORK}/example/home) holds ${written}, not .local alone")
  endif()
  message(STATUS "example/build-${kind}.sh built and tested it; ${launcher} and the installed program run")
elseif(STEP STREQUAL "runtime")
  include("${CMAKE_CURRENT_LIST_DIR}/runtime_dlls.cmake")
else()
  message(FATAL_ERROR "STEP is install, cpack, cmake, shapes, make, example or runtime, not '${STEP}'")
endif()
