# Run by cpack after the packages are made (CPACK_POST_BUILD_SCRIPTS). cpack's
# DEB generator writes postinst and postrm scripts that call ldconfig into
# every package holding a shared object under /usr/lib; a package whose
# library is on the loader's path gets the ldconfig trigger instead (its
# DEBIAN/triggers), and the module under /usr/lib/korva is no business of
# ldconfig at all. The generated scripts are taken out of each package again,
# and only when they hold nothing but that call.
cmake_policy(SET CMP0007 NEW)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  if(NOT deb MATCHES "\\.deb$")
    continue()
  endif()
  set(work "${deb}.contents")
  file(REMOVE_RECURSE "${work}")
  execute_process(COMMAND dpkg-deb -R "${deb}" "${work}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
  endif()
  set(changed FALSE)
  foreach(script postinst postrm)
    set(path "${work}/DEBIAN/${script}")
    if(EXISTS "${path}")
      file(STRINGS "${path}" lines)
      list(FILTER lines EXCLUDE REGEX "^(#!/bin/sh|set -e|[ \t]*|if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then|[ \t]*ldconfig|fi)$")
      if(lines STREQUAL "")
        file(REMOVE "${path}")
        set(changed TRUE)
      endif()
    endif()
  endforeach()
  if(changed)
    execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${work}" "${deb}"
                    OUTPUT_QUIET RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-deb -b ${deb} failed")
    endif()
  endif()
  file(REMOVE_RECURSE "${work}")
endforeach()
