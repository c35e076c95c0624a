# The .deb as CPack builds it from this build folder: the files it holds,
# its drevakosh run from a scratch folder it was unpacked into, and lintian.
#   cmake -DBUILD=<build folder> -DVERSION=<version> -DREADME=<README.md>
#         -DWINDOW=ON|OFF -P check_package.cmake

set(scratch ${BUILD}/package-test)
file(REMOVE_RECURSE ${scratch})
file(MAKE_DIRECTORY ${scratch})
execute_process(COMMAND cpack -G DEB --config ${BUILD}/CPackConfig.cmake -B ${scratch}
                WORKING_DIRECTORY ${scratch} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack failed:\n${out}")
endif()
file(GLOB debs ${scratch}/drevakosh_${VERSION}_*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made no drevakosh_${VERSION}_<arch>.deb in ${scratch}:\n${out}")
endif()

# The files it holds.
execute_process(COMMAND dpkg-deb -c ${debs} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "dpkg-deb -c failed")
endif()
set(wanted
  usr/games/drevakosh usr/bin/drevakosh-capture usr/bin/drevakosh-pack
  usr/share/man/man6/drevakosh.6.gz usr/share/man/man1/drevakosh-capture.1.gz usr/share/man/man1/drevakosh-pack.1.gz
  usr/share/doc/drevakosh/copyright usr/share/doc/drevakosh/changelog.gz
  usr/share/doc/drevakosh/examples/DREVAV4.DAT usr/share/doc/drevakosh/examples/game-module/main.cpp)
foreach(size 16 32 48 64 128 256)
  list(APPEND wanted usr/share/icons/hicolor/${size}x${size}/apps/drevakosh.png)
endforeach()
if(WINDOW)
  list(APPEND wanted usr/games/drevakosh-window usr/share/man/man6/drevakosh-window.6.gz
       usr/share/applications/drevakosh.desktop)
endif()
foreach(file ${wanted})
  string(FIND "${listing}" " ./${file}\n" at)
  if(at EQUAL -1)
    message(SEND_ERROR "the package lacks /${file}")
  endif()
endforeach()

# Unpacked into the scratch folder, its program runs.
execute_process(COMMAND dpkg-deb -x ${debs} ${scratch}/root RESULT_VARIABLE status)
execute_process(COMMAND ${scratch}/root/usr/games/drevakosh --version OUTPUT_VARIABLE version_line RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version_line MATCHES "^drevakosh ${VERSION} ")
  message(SEND_ERROR "the unpacked drevakosh --version said '${version_line}' (status ${status})")
endif()

# lintian: no error, and every warning explained in the README.
execute_process(COMMAND lintian --no-cfg --fail-on none ${debs}
                OUTPUT_VARIABLE report ERROR_VARIABLE lintian_err RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "lintian did not run (${status}): ${lintian_err}")
endif()
string(REGEX MATCHALL "(^|\n)[EW]: [^\n]*" findings "${report}")
file(READ ${README} readme)
foreach(finding ${findings})
  string(STRIP "${finding}" finding)
  if(finding MATCHES "^E: ")
    message(SEND_ERROR "lintian: ${finding}")
  else()
    string(REGEX MATCH "^W: [^:]+: ([-a-z0-9]+)" tag "${finding}")
    string(FIND "${readme}" "${CMAKE_MATCH_1}" explained)
    if(explained EQUAL -1)
      message(SEND_ERROR "lintian: ${finding}, which the README does not explain")
    endif()
  endif()
endforeach()
message(STATUS "lintian:\n${report}")
file(REMOVE_RECURSE ${scratch})
