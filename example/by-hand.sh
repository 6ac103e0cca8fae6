#!/bin/sh
# The same launcher made by hand, without CMake, after build-windows.sh:
# it starts build-windows/.libs/hello.exe with the DLL's directory on PATH,
# then the directories of the compiler's runtime DLLs.
set -e
prefix=$HOME/.local    # where the package is installed
set --
for dir in $(cmake -DCOMPILER=x86_64-w64-mingw32-g++-posix \
    -P "$prefix/lib/cmake/StagekitLauncher/SkToolchainDlls.cmake"); do
  set -- "$@" --lib-path-dir "$dir"
done
"$prefix/bin/sk-launcher" --platform windows --target hello.exe \
    --lib-path-var PATH --lib-path-dir "$PWD/build-windows/greet" "$@" \
    -o build-windows/hello-by-hand.exe
