#!/bin/sh
# For Linux, the tests run natively.
set -e
prefix=$HOME/.local    # where the package is installed
cmake -S . -B build-native -DCMAKE_PREFIX_PATH="$prefix"
cmake --build build-native
ctest --test-dir build-native
