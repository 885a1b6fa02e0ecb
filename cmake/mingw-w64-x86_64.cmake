# Cross compiling for 64-bit Windows with Debian's MinGW-w64, POSIX thread model
# (std::thread and Qt need it).
# CROVANTA_WINDOWS_ROOTS: further prefixes (the libraries built for Windows)
# that are searched like the MinGW system folder, and only those.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES CROVANTA_WINDOWS_ROOTS)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${CROVANTA_WINDOWS_ROOTS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Libraries found through pkg-config (the photo formats) come from the same
# prefixes and never from the build machine's own .pc files.
set(_crovanta_pc_dirs /usr/x86_64-w64-mingw32/lib/pkgconfig)
foreach(_root IN LISTS CROVANTA_WINDOWS_ROOTS)
  list(APPEND _crovanta_pc_dirs ${_root}/lib/pkgconfig ${_root}/share/pkgconfig)
endforeach()
string(REPLACE ";" ":" _crovanta_pc_dirs "${_crovanta_pc_dirs}")
set(ENV{PKG_CONFIG_LIBDIR} "${_crovanta_pc_dirs}")
set(ENV{PKG_CONFIG_PATH} "")
unset(ENV{PKG_CONFIG_SYSROOT_DIR})
