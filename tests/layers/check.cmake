# Compiles one file in a layer's include tree and checks the result: a file
# that includes only what the layer may use compiles, one that includes a
# header of a higher layer fails on that include.
function(expect tree source outcome missing)
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${LAYERS}/${tree} ${SOURCES}/${source}
    RESULT_VARIABLE result ERROR_VARIABLE errors)
  if(outcome STREQUAL "compiles" AND NOT result EQUAL 0)
    message(FATAL_ERROR "${source} in the ${tree} layer should compile:\n${errors}")
  elseif(outcome STREQUAL "fails")
    if(result EQUAL 0)
      message(FATAL_ERROR "${source} in the ${tree} layer compiled, but it crosses into a higher layer")
    endif()
    if(NOT errors MATCHES "${missing}: No such file or directory")
      message(FATAL_ERROR "${source} in the ${tree} layer failed for another reason than ${missing}:\n${errors}")
    endif()
    message(STATUS "${tree} including ${missing}: ${errors}")
  endif()
endfunction()

expect(dk_script uses_console.cpp compiles "")
expect(dk_script uses_terminal.cpp fails "terminal/terminal.h")
expect(dk_console uses_raster.cpp fails "raster/raster.h")
expect(dk_raster uses_terminal.cpp fails "terminal/terminal.h")
expect(dk_terminal uses_script.cpp fails "script/script.h")
expect(dk_host uses_terminal.cpp fails "terminal/terminal.h")
expect(dk_host uses_raster.cpp fails "raster/raster.h")
# The window and session layers, where they are built: the host, never the
# terminal display or the script; and the window never the session.
if(EXISTS ${LAYERS}/dk_window)
  expect(dk_window uses_host.cpp compiles "")
  expect(dk_window uses_terminal_display.cpp fails "terminal/renderer.h")
  expect(dk_window uses_script.cpp fails "script/script.h")
  expect(dk_window uses_session.cpp fails "session/session.h")
endif()
if(EXISTS ${LAYERS}/dk_session)
  expect(dk_session uses_host.cpp compiles "")
  expect(dk_session uses_terminal_display.cpp fails "terminal/renderer.h")
  expect(dk_session uses_script.cpp fails "script/script.h")
endif()
