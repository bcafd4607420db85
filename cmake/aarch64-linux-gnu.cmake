# Cross build of the portable core (field, key forms, engine, benchmark
# programs and their tests) for 64-bit ARM with Debian's cross compiler; the
# tests run under qemu-user (CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Static executables: qemu-user needs no ARM system libraries to run them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(MQKIT_CORE_ONLY ON CACHE BOOL "" FORCE)
