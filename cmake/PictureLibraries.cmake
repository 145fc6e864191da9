# The picture libraries of the import's readers, found in one place for the
# native build and the Windows cross-build alike: plain find_path /
# find_library, so that a cross toolchain's find root (CMAKE_FIND_ROOT_PATH
# listing the prefixes the libraries were built into) is all it takes.
# Each library becomes an imported target:
#   Picture::JPEG   libjpeg API (libjpeg-turbo), required
#   Picture::WebP   libwebp with its demuxer, required
#   Picture::GIF    giflib, required
#   Picture::HEIF   libheif, optional: KAOCG_WITH_HEIF AUTO (used when
#                   found), ON (must be found) or OFF (never used);
#                   KAOCG_HAVE_HEIF tells the result.
include_guard(GLOBAL)

set(KAOCG_WITH_HEIF AUTO CACHE STRING "Read HEIC and AVIF pictures through libheif: AUTO, ON or OFF")
set_property(CACHE KAOCG_WITH_HEIF PROPERTY STRINGS AUTO ON OFF)

# kaocg_picture_library(TARGET HEADER INCLUDE_SUFFIX LIBRARY_NAMES... [OPTIONAL])
# Defines TARGET when the header and every library are found; fails the
# configuration for a missing required library, naming the Debian package.
function(kaocg_picture_library target header package)
  cmake_parse_arguments(L "OPTIONAL" "" "NAMES" ${ARGN})
  string(MAKE_C_IDENTIFIER "${target}" id)
  find_path(KAOCG_${id}_INCLUDE_DIR ${header} PATH_SUFFIXES ${CMAKE_LIBRARY_ARCHITECTURE})
  set(found TRUE)
  if(NOT KAOCG_${id}_INCLUDE_DIR)
    set(found FALSE)
  endif()
  set(libraries)
  foreach(name ${L_NAMES})
    string(MAKE_C_IDENTIFIER "${name}" lib_id)
    find_library(KAOCG_${id}_${lib_id}_LIBRARY NAMES ${name} lib${name})
    if(KAOCG_${id}_${lib_id}_LIBRARY)
      list(APPEND libraries "${KAOCG_${id}_${lib_id}_LIBRARY}")
    else()
      set(found FALSE)
    endif()
  endforeach()
  if(NOT found)
    if(L_OPTIONAL)
      message(STATUS "${target}: not found (${header}, ${L_NAMES}; Debian package ${package})")
      return()
    endif()
    message(FATAL_ERROR "${target}: ${header} or a library of ${L_NAMES} not found; install ${package}")
  endif()
  list(GET libraries 0 main)
  list(REMOVE_AT libraries 0)
  add_library(${target} UNKNOWN IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${main}"
    INTERFACE_INCLUDE_DIRECTORIES "${KAOCG_${id}_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
  message(STATUS "${target}: ${main} ${libraries}")
endfunction()

if(NOT TARGET Picture::JPEG)
  kaocg_picture_library(Picture::JPEG jpeglib.h libjpeg62-turbo-dev NAMES jpeg)
  # webpdemux first: it needs libwebp after it on static link lines.
  kaocg_picture_library(Picture::WebP webp/demux.h libwebp-dev NAMES webpdemux webp)
  kaocg_picture_library(Picture::GIF gif_lib.h libgif-dev NAMES gif)
  set(have_heif OFF)
  if(NOT KAOCG_WITH_HEIF STREQUAL "OFF")
    if(KAOCG_WITH_HEIF STREQUAL "ON")
      kaocg_picture_library(Picture::HEIF libheif/heif.h libheif-dev NAMES heif)
    else()
      kaocg_picture_library(Picture::HEIF libheif/heif.h libheif-dev NAMES heif OPTIONAL)
    endif()
    if(TARGET Picture::HEIF)
      set(have_heif ON)
      # A static libheif (the Windows build's) holds no decoder of its own:
      # the HEVC and AV1 decoders it was built with follow it on the link line.
      get_target_property(heif_location Picture::HEIF IMPORTED_LOCATION)
      if(heif_location MATCHES "\\.a$" AND NOT heif_location MATCHES "\\.dll\\.a$")
        foreach(decoder de265 dav1d)
          find_library(KAOCG_HEIF_${decoder}_LIBRARY NAMES ${decoder} lib${decoder})
          if(KAOCG_HEIF_${decoder}_LIBRARY)
            set_property(TARGET Picture::HEIF APPEND PROPERTY INTERFACE_LINK_LIBRARIES "${KAOCG_HEIF_${decoder}_LIBRARY}")
          endif()
        endforeach()
      endif()
    endif()
  endif()
  set(KAOCG_HAVE_HEIF ${have_heif} CACHE INTERNAL "libheif is used")
endif()
