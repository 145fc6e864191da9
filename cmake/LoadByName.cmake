# A library some programs need only now and then, loaded by its name when
# first used instead of with every program: target gets the library's
# soname in the definition `define` and its headers, and calls dlopen; a
# static library (the Windows build's) is linked as usual. The Debian
# package names such libraries in its dependencies itself (Packaging.cmake),
# as dpkg-shlibdeps cannot see them.
include_guard(GLOBAL)

function(kaocg_load_by_name target library define)
  get_target_property(location ${library} IMPORTED_LOCATION)
  file(REAL_PATH "${location}" library_file)
  get_filename_component(library_file "${library_file}" NAME)
  if(NOT WIN32 AND library_file MATCHES "^(lib[^/]*\\.so\\.[0-9]+)")
    target_compile_definitions(${target} PRIVATE ${define}="${CMAKE_MATCH_1}")
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${library},INTERFACE_INCLUDE_DIRECTORIES>)
    target_link_libraries(${target} PRIVATE ${CMAKE_DL_LIBS})
  else()
    target_link_libraries(${target} PRIVATE ${library})
  endif()
endfunction()
