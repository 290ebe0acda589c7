# Checks the installed tree: exactly the public headers under include/morvik/, the library, the
# command, the CMake package files and morvik.pc.
#   cmake -DPREFIX=... -DLIBDIR=... -DBINDIR=... -DINCLUDEDIR=... -DHEADERS=a.hpp;b.hpp -P this file
set(missing "")
foreach(file
    ${BINDIR}/morvik
    ${LIBDIR}/cmake/Morvik/MorvikConfig.cmake
    ${LIBDIR}/cmake/Morvik/MorvikConfigVersion.cmake
    ${LIBDIR}/cmake/Morvik/MorvikTargets.cmake
    ${LIBDIR}/pkgconfig/morvik.pc)
  if(NOT EXISTS ${PREFIX}/${file})
    list(APPEND missing ${file})
  endif()
endforeach()
file(GLOB libraries ${PREFIX}/${LIBDIR}/libmorvik.*)
if(NOT libraries)
  list(APPEND missing ${LIBDIR}/libmorvik.*)
endif()
if(missing)
  message(FATAL_ERROR "not installed: ${missing}")
endif()

file(GLOB installed RELATIVE ${PREFIX}/${INCLUDEDIR}/morvik ${PREFIX}/${INCLUDEDIR}/morvik/*)
set(expected "")
foreach(header ${HEADERS})
  get_filename_component(name ${header} NAME)
  list(APPEND expected ${name})
endforeach()
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed headers: ${installed}\nexpected: ${expected}")
endif()
