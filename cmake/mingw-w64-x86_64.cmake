# Cross build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64):
#   cmake -S . -B build-win -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake -DTAMRACK_BUILD_GUI=OFF
# The programs link the MinGW runtime statically, so an .exe runs with no DLL beside it. The
# tests run under Wine (package wine64), each in the build folder's own Wine prefix.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAMRACK_MINGW_PREFIX x86_64-w64-mingw32)
# The "posix" flavour of the compiler, because only it has std::thread and std::mutex in GCC 12;
# linked statically, its thread library adds no DLL either.
set(CMAKE_C_COMPILER ${TAMRACK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAMRACK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${TAMRACK_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${TAMRACK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
# GCC does not align the Windows stack to 32 bytes, so a spilled AVX2 register written with an
# aligned move can fault; the assembler turns those moves into unaligned ones.
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")

# Test programs (and the test discovery at build time) run under Wine: quiet, and in a prefix
# of the build folder's own, so that runs do not share or disturb the user's ~/.wine.
# Wine starts with its address space laid out unrandomised (setarch -R): with randomisation, about
# one start in a few thousand finds the address Windows keeps for its shared user data taken and
# ends at once with status 1 and no output ("failed to map the shared user data: c0000018"), which
# failed a test that had not even run. The programs a test starts inherit the setting.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(TAMRACK_WINE NAMES wine wine64)
    find_program(TAMRACK_ENV env)
    find_program(TAMRACK_SETARCH setarch)
    if(TAMRACK_WINE AND TAMRACK_ENV)
        set(fixed_layout)
        if(TAMRACK_SETARCH)
            set(fixed_layout ${TAMRACK_SETARCH} -R)
        endif()
        set(CMAKE_CROSSCOMPILING_EMULATOR
            ${TAMRACK_ENV} WINEDEBUG=-all WINEPREFIX=${CMAKE_BINARY_DIR}/wine-prefix ${fixed_layout}
            ${TAMRACK_WINE})
    endif()
endif()
