# The libraries of the face packs, found in one place with plain find_path /
# find_library (as the picture libraries are), so that a cross toolchain's
# find root is all it takes:
#   Pack::Zip    libzip (Debian libzip-dev), the pack's container
#   Pack::Json   nlohmann/json (Debian nlohmann-json3-dev), header-only, the
#                pack's manifest and the tool's JSON output
include_guard(GLOBAL)

find_path(KAOCG_ZIP_INCLUDE_DIR zip.h)
find_library(KAOCG_ZIP_LIBRARY NAMES zip libzip)
if(NOT KAOCG_ZIP_INCLUDE_DIR OR NOT KAOCG_ZIP_LIBRARY)
  message(FATAL_ERROR "libzip not found (zip.h, libzip); install the Debian package libzip-dev")
endif()
add_library(Pack::Zip UNKNOWN IMPORTED GLOBAL)
set_target_properties(Pack::Zip PROPERTIES
  IMPORTED_LOCATION "${KAOCG_ZIP_LIBRARY}"
  INTERFACE_INCLUDE_DIRECTORIES "${KAOCG_ZIP_INCLUDE_DIR}")
# A static libzip (the Windows build's) must be declared so to its callers,
# and zlib and the system's random source follow it on the link line.
if(KAOCG_ZIP_LIBRARY MATCHES "\\.a$" AND NOT KAOCG_ZIP_LIBRARY MATCHES "\\.dll\\.a$")
  find_package(ZLIB REQUIRED)
  set_property(TARGET Pack::Zip APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC)
  set_property(TARGET Pack::Zip APPEND PROPERTY INTERFACE_LINK_LIBRARIES ZLIB::ZLIB)
  if(WIN32)
    set_property(TARGET Pack::Zip APPEND PROPERTY INTERFACE_LINK_LIBRARIES advapi32 bcrypt)
  endif()
endif()

find_path(KAOCG_JSON_INCLUDE_DIR nlohmann/json.hpp)
if(NOT KAOCG_JSON_INCLUDE_DIR)
  message(FATAL_ERROR "nlohmann/json.hpp not found; install the Debian package nlohmann-json3-dev")
endif()
add_library(Pack::Json INTERFACE IMPORTED GLOBAL)
set_target_properties(Pack::Json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${KAOCG_JSON_INCLUDE_DIR}")
