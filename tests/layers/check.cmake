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

expect(script uses_console.cpp compiles "")
expect(script uses_terminal.cpp fails "terminal/terminal.h")
expect(console uses_raster.cpp fails "raster/raster.h")
expect(raster uses_terminal.cpp fails "terminal/terminal.h")
expect(terminal uses_script.cpp fails "script/program.h")
# The window layer, where it is built: the terminal only for the hand-over,
# never the script.
if(EXISTS ${LAYERS}/window)
  expect(window uses_terminal.cpp compiles "")
  expect(window uses_script.cpp fails "script/program.h")
endif()
