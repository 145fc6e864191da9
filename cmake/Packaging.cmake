# What goes into the packages: the programs (with the icon and a version
# resource on Windows), and on Linux the desktop entry, the icon in the
# hicolor theme, the manual pages and the Debian documents. CPack makes the
# Debian package from these install rules (scripts/package.sh).

# kaocg_program(TARGET DESCRIPTION): a program that goes into the packages.
function(kaocg_program target description)
  if(WIN32)
    set(KAOCG_RC_ICON "${PROJECT_SOURCE_DIR}/res/icons/s13kaocgedit.ico")
    set(KAOCG_RC_NAME ${target})
    set(KAOCG_RC_DESCRIPTION "${description}")
    configure_file(${PROJECT_SOURCE_DIR}/res/windows/program.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION bin)
endfunction()

set(KAOCG_PACKAGE_NAME s13kaocgedit)
# Debian's own part of the version: a package of the same upstream version
# made again gets the next number.
set(KAOCG_DEBIAN_REVISION 1)

function(kaocg_packaging)
  if(WIN32)
    return()
  endif()
  set(linux ${PROJECT_SOURCE_DIR}/res/linux)
  set(doc share/doc/${KAOCG_PACKAGE_NAME})
  # Directories as Debian wants them, whatever the umask of the build.
  set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE PARENT_SCOPE)

  # Compressed as Debian's tools compress them: no name or time stamp inside.
  set(KAOCG_DEBIAN_VERSION ${PROJECT_VERSION}-${KAOCG_DEBIAN_REVISION})
  configure_file(${linux}/changelog.in ${PROJECT_BINARY_DIR}/packaging/changelog.Debian @ONLY)
  set(compressed)
  foreach(pair "${linux}/kaocgtool.1|kaocgtool.1.gz" "${linux}/S13KaoCgEdit.1|S13KaoCgEdit.1.gz"
               "${PROJECT_BINARY_DIR}/packaging/changelog.Debian|changelog.Debian.gz")
    string(REPLACE "|" ";" pair "${pair}")
    list(GET pair 0 from)
    list(GET pair 1 to)
    add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/packaging/${to}
                       COMMAND gzip -9 -n -c ${from} > ${PROJECT_BINARY_DIR}/packaging/${to}
                       DEPENDS ${from} VERBATIM)
    list(APPEND compressed ${PROJECT_BINARY_DIR}/packaging/${to})
  endforeach()
  add_custom_target(kaocg_package_documents ALL DEPENDS ${compressed})

  install(FILES ${linux}/s13kaocgedit.desktop DESTINATION share/applications)
  foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/res/icons/s13kaocgedit-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME s13kaocgedit.png)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/res/icons/s13kaocgedit.svg DESTINATION share/icons/hicolor/scalable/apps)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/kaocgtool.1.gz ${PROJECT_BINARY_DIR}/packaging/S13KaoCgEdit.1.gz
          DESTINATION share/man/man1)
  install(FILES ${linux}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${doc})

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME ${KAOCG_PACKAGE_NAME})
  set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_PACKAGE_CONTACT "S13KaoCgEdit developers <s13kaocgedit@users.noreply.github.com>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "face portrait editor for a historical strategy game")
  # The summary above is the synopsis line; this is the long description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
      "S13KaoCgEdit shows every officer of the strategy game with the face\n"
      "it wears, gives an officer another face, imports pictures (BMP, PNG,\n"
      "JPEG, GIF, WebP, HEIC, AVIF) as user faces and saves the assignments\n"
      "where the game reads them. It reads and writes the game's face\n"
      "archives itself, also for a game run under Wine or Proton.\n"
      ".\n"
      "kaocgtool is its command-line companion for modders: it lists and\n"
      "changes the faces, exports and imports pictures and converts\n"
      "textures, without a display.")
  string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DESCRIPTION "${CPACK_DEBIAN_PACKAGE_DESCRIPTION}")
  set(CPACK_DEBIAN_PACKAGE_RELEASE ${KAOCG_DEBIAN_REVISION})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # Not "games": that section is for games themselves, in /usr/games.
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What the libraries' own dependencies do not bring: Qt's platform plugins,
  # libheif and libzip (loaded, not linked) and a Japanese font for the
  # interface.
  set(depends "qt6-qpa-plugins")
  # libheif is loaded by name at the first HEIC or AVIF picture and libzip
  # at the first face pack, so dpkg-shlibdeps does not see them: the
  # package that holds the library the build found, at least the version
  # built against.
  foreach(loaded Picture::HEIF Pack::Zip)
    if(NOT TARGET ${loaded})
      continue()
    endif()
    get_target_property(location ${loaded} IMPORTED_LOCATION)
    file(REAL_PATH "${location}" library_file)
    if(NOT library_file MATCHES "\\.so\\.")
      continue()
    endif()
    execute_process(COMMAND dpkg-query -S "${library_file}" OUTPUT_VARIABLE owner ERROR_QUIET
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REGEX MATCH "^[a-z0-9][a-z0-9+.-]*" package "${owner}")
    # The package's own version: a library's file name carries its ABI
    # number, which is not the package's (libzip.so.4 is libzip4 1.7).
    set(version "")
    if(package)
      execute_process(COMMAND dpkg-query -W "-f=\${source:Upstream-Version}" "${package}" OUTPUT_VARIABLE version
                      ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(package AND version)
      string(APPEND depends ", ${package} (>= ${version})")
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${depends}")
  # Recommended: IPA Gothic, which stands in for MS Gothic (its widths,
  # bold drawn from the regular face), or Noto Sans CJK where it is not
  # installed; and Qt's translations, for Qt's own texts (the file
  # dialog, an edit field's menu) in Japanese.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-ipafont-gothic | fonts-noto-cjk, qt6-translations-l10n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  include(CPack)
endfunction()
