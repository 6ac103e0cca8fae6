# cmake -DWORK=<scratch> -DCONSUMERS=<tests/consumers> -DWINEPREFIX=<dir>
#       -P make_consumer.cmake
#
# The Makefile consumer, copied out of the source tree, built by make with
# the installed sk-launcher, and run.
cmake_minimum_required(VERSION 3.20)
include("${CMAKE_CURRENT_LIST_DIR}/common.cmake")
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
