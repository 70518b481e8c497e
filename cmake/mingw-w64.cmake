# Cross build for 64-bit Windows with Debian's mingw-w64 compiler (package
# g++-mingw-w64-x86-64-posix); the programs and tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kit_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${kit_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${kit_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${kit_triple}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kit_triple})
# libpng for mingw-w64 is no Debian package: cmake/mingw-w64-libpng.sh builds
# it from Debian's source into this prefix (KIT_MINGW_PREFIX chooses another).
if(NOT KIT_MINGW_PREFIX)
    if(DEFINED ENV{KIT_MINGW_PREFIX})
        set(KIT_MINGW_PREFIX "$ENV{KIT_MINGW_PREFIX}")
    elseif(DEFINED ENV{HOME})
        set(KIT_MINGW_PREFIX "$ENV{HOME}/.cache/famikit/mingw-w64")
    endif()
    set(KIT_MINGW_PREFIX "${KIT_MINGW_PREFIX}" CACHE PATH "Where libpng for mingw-w64 is installed")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH ${KIT_MINGW_PREFIX})
# Each .exe runs alone, so zlib is linked in too (Debian's libz-mingw-w64-dev
# has both forms).
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Each .exe runs alone: the C++ runtime, libgcc and winpthreads linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Tests, test discovery and the wildcard checks run the .exe files through
# Wine, in a prefix of their own outside the source tree; Wine makes it on
# first use. KIT_WINEPREFIX chooses another one.
find_program(KIT_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KIT_WINE NAMES wine64 wine)
find_program(KIT_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(KIT_WINESERVER NAMES wineserver)
if(NOT KIT_WINEPREFIX)
    if(DEFINED ENV{WINEPREFIX})
        set(kit_prefix "$ENV{WINEPREFIX}")
    elseif(DEFINED ENV{HOME})
        set(kit_prefix "$ENV{HOME}/.cache/famikit/wine")
    else()
        message(FATAL_ERROR "No home directory for the Wine prefix: set WINEPREFIX or KIT_WINEPREFIX")
    endif()
    set(KIT_WINEPREFIX "${kit_prefix}" CACHE PATH "Wine prefix for running the Windows programs")
endif()
# env replaces itself with Wine, so a Wine process that dies of a signal
# reaches the test as that signal; `cmake -E env` would turn it into exit
# code 1 with no word of why.
find_program(KIT_ENV NAMES env REQUIRED)
if(KIT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${KIT_ENV} WINEPREFIX=${KIT_WINEPREFIX} WINEDEBUG=-all ${KIT_WINE})
endif()
