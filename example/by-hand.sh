# The same launcher made by hand, without CMake, after build-windows.sh:
# it starts build-windows/.libs/hello.exe with the DLL's directory on PATH.
set -e
prefix=$HOME/.local    # where the package is installed
"$prefix/bin/sk-launcher" --platform windows --target hello.exe \
    --lib-path-var PATH --lib-path-dir "$PWD/build-windows/greet" \
    -o build-windows/hello-by-hand.exe
