# Cross-builds for 64-bit ARM Linux (arm64: Raspberry Pi OS, Debian) with Debian's cross compiler
# and the arm64 libraries of Debian's multiarch packages (scripts/packages-cross lists them):
#   cmake --toolchain cmake/toolchain-aarch64-linux-gnu.cmake -S . -B build/arm64 -G Ninja
# Programs the build runs (the font converter) and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/cross-multiarch.cmake)
