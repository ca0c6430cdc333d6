#!/bin/sh
# Build step of a deployment on the server's C++ runtime, run from the archive's top:
# the project's libraries and the function's entry point (src/index.cc) with them.
# The runtime's image needs the project's build packages (see docs/server.md).
set -eu
cmake -S korvanto -B build-korvanto -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKORVANTO_BUILD_TESTS=OFF -DKORVANTO_BUILD_BENCHMARKS=OFF -DKORVANTO_UNITY_BUILD=ON
cmake --build build-korvanto --target korvanto_deployed_function
