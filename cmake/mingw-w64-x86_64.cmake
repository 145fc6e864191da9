# Cross-build for 64-bit Windows with Debian's mingw-w64 (posix thread model,
# which Qt's std::thread use needs).  KAOCG_WINDOWS_PREFIX names the folder
# where the Windows builds of our third-party libraries are installed.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# try_compile projects do not see the cache: pass the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KAOCG_WINDOWS_PREFIX)
if(NOT KAOCG_WINDOWS_PREFIX AND DEFINED ENV{KAOCG_WINDOWS_PREFIX})
  set(KAOCG_WINDOWS_PREFIX "$ENV{KAOCG_WINDOWS_PREFIX}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(KAOCG_WINDOWS_PREFIX)
  foreach(p IN LISTS KAOCG_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${p}")
    # Windows' own search prefixes are not "/": name each prefix as well.
    list(APPEND CMAKE_PREFIX_PATH "${p}")
  endforeach()
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
