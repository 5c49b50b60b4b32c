# Cross-builds for 32-bit ARM Linux (armhf: Raspberry Pi OS, Debian) with Debian's cross compiler
# and the armhf libraries of Debian's multiarch packages (scripts/packages-cross lists them):
#   cmake --toolchain cmake/toolchain-arm-linux-gnueabihf.cmake -S . -B build/armhf -G Ninja
# Programs the build runs (the font converter) and the tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/cross-multiarch.cmake)
