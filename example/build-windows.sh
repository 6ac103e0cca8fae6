#!/bin/sh
# Cross-compiled for 64-bit Windows, the tests run under wine.
set -e
prefix=$HOME/.local    # where the package is installed
cmake -S . -B build-windows -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_TOOLCHAIN_FILE="$prefix/lib/cmake/StagekitLauncher/mingw-w64-x86_64.cmake"
cmake --build build-windows
ctest --test-dir build-windows
