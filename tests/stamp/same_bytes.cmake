# cmake -DHOST_TOOL=<sk-launcher> -DWINDOWS_TOOL=<sk-launcher.exe>
#       -DEMULATOR=<wine runner> -DTEMPLATE=<template.exe> -DWORK=<scratch>
#       -P same_bytes.cmake
#
# The build host's sk-launcher and the Windows one, given the same launcher
# (each naming files in its own host's form), write the same bytes.
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(common --target probe_x.exe --exe-path-var PATH --exe-path-dir /opt/sk/bin
    --exe-path-dir "/opt/My Dir/$x" --lib-path-var LIB --lib-path-dir /opt/@name@/lib)
foreach(form wine msys)
  set(form_args --windows-form ${form})
  if(form STREQUAL "msys")
    set(form_args --windows-form msys --exe-path-dir /c/sk)
    set(common --target probe_x.exe --exe-path-var PATH --exe-path-dir /c/Users/me)
  endif()
  execute_process(COMMAND "${HOST_TOOL}" ${common} ${form_args}
                          --deplib-base /sk/base --deplib /sk/base/lib/a.skl --deplib /sk/b.skl
                          --template "${TEMPLATE}" --script "${WORK}/host.sh" -o "${WORK}/host.exe"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${form}: the host's sk-launcher failed (${rc}): ${err}")
  endif()
  execute_process(COMMAND ${EMULATOR} "${WINDOWS_TOOL}" ${common} ${form_args}
                          --deplib-base "Z:\\sk\\base" --deplib "Z:\\sk\\base\\lib\\a.skl" --deplib "Z:/sk/b.skl"
                          --template "Z:${TEMPLATE}" --script "Z:${WORK}/win.sh" -o "Z:${WORK}/win.exe"
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${form}: the Windows sk-launcher failed (${rc}): ${err}")
  endif()
  foreach(pair "host.exe;win.exe" "host.sh;win.sh")
    list(GET pair 0 a)
    list(GET pair 1 b)
    file(SHA256 "${WORK}/${a}" ha)
    file(SHA256 "${WORK}/${b}" hb)
    if(NOT ha STREQUAL hb)
      message(FATAL_ERROR "${form}: ${a} and ${b} differ")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${WORK}")
