# cmake -DOBJDUMP=<objdump> -DIMAGE=<launcher.exe> [-DMAX_BYTES=<n>] -P check_image.cmake
#
# A launcher image must be a 64-bit console program that imports from
# KERNEL32.dll and msvcrt.dll and nothing else, must carry the marker text
# that tools look for, and must stay within its size budget.
execute_process(COMMAND "${OBJDUMP}" -p "${IMAGE}"
    OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${IMAGE} failed: ${rc}")
endif()

set(failures "")
if(NOT headers MATCHES "file format pei-x86-64")
  string(APPEND failures "not an x86-64 PE image\n")
endif()
if(NOT headers MATCHES "\nMagic[ \t]+020b")
  string(APPEND failures "not PE32+\n")
endif()
if(NOT headers MATCHES "\nSubsystem[ \t]+00000003")
  string(APPEND failures "not a console program (subsystem 3)\n")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${headers}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(SORT imports)
if(NOT imports STREQUAL "KERNEL32.dll;msvcrt.dll")
  string(APPEND failures "imports ${imports}, not KERNEL32.dll and msvcrt.dll only\n")
endif()

file(STRINGS "${IMAGE}" marker LIMIT_COUNT 1 REGEX "%%%MAGIC EXE variable%%%")
if(NOT marker)
  string(APPEND failures "no marker text\n")
endif()

file(SIZE "${IMAGE}" size)
if(DEFINED MAX_BYTES AND size GREATER MAX_BYTES)
  string(APPEND failures "${size} bytes, more than ${MAX_BYTES}\n")
endif()
message(STATUS "${IMAGE}: ${size} bytes, imports ${imports}")

if(failures)
  message(FATAL_ERROR "${IMAGE}:\n${failures}")
endif()
