#!/usr/bin/env bash
# run.sh BUILD_DIR [PYTHON PYTHON_DIR TESTS]: installs the build into a
# temporary prefix, compiles every installed header against that tree alone,
# builds the consumer program through the CMake package and through
# pkg-config (and a C program of the standard UOV's C interface through
# pkg-config), and runs each build of it and an installed program; with PYTHON,
# imports the installed module mqkit (PREFIX/PYTHON_DIR) and runs the module's
# tests TESTS on it and on the installed programs.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
include=$prefix/include/mqkit
[ -s "$include/mqkit_headers.txt" ] || { echo "no headers installed" >&2; exit 1; }

# The installed headers stand on their own: none includes one left out.
sed 's/.*/#include "&"/' "$include/mqkit_headers.txt" >"$work/all_headers.cpp"
g++ -std=c++20 -fsyntax-only -Wall -Wextra -I"$include" "$work/all_headers.cpp"

cmake -S "$here" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_BUILD_TYPE=Release >"$work/configure.log"
cmake --build "$work/cmake" >"$work/build.log"
"$work/cmake/consumer_static"
"$work/cmake/consumer_shared"
[ ! -f "$include/uov/api.h" ] || "$work/cmake/consumer_c_static"

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
# shellcheck disable=SC2046
g++ -std=c++20 -O2 "$here/consumer.cpp" -o "$work/consumer_pc" $(pkg-config --cflags --libs mqkit) \
    -Wl,-rpath,"$(pkg-config --variable=libdir mqkit)"
"$work/consumer_pc"
if [ -f "$include/uov/api.h" ]; then
    gcc -std=c99 -Wall -Wextra "$here/consumer_c.c" -o "$work/consumer_c" $(pkg-config --cflags --libs mqkit) \
        -Wl,-rpath,"$(pkg-config --variable=libdir mqkit)"
    "$work/consumer_c"
fi

"$prefix/bin/mqbench" --version

if [ $# -ge 4 ]; then
    python=$2
    export PYTHONPATH=$prefix/$3 MQKIT_BIN=$prefix/bin
    (cd "$work" && "$python" -c 'import mqkit, sys; assert mqkit.__file__.startswith(sys.argv[1]), mqkit.__file__; print(mqkit.backends())' "$prefix")
    (cd "$work" && "$python" -m pytest -q -p no:cacheprovider "$4")
fi
