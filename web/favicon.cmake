# Writes the page's shell with the program's icon in it as a data URL:
#   cmake -DSHELL=shell.html -DICON=drevakosh.png -DOUT=out.html -P favicon.cmake
execute_process(COMMAND base64 -w0 ${ICON} OUTPUT_VARIABLE data RESULT_VARIABLE failed)
if(failed OR data STREQUAL "")
  message(FATAL_ERROR "could not read the icon ${ICON}")
endif()
file(READ ${SHELL} shell)
string(REPLACE "@FAVICON@" "data:image/png;base64,${data}" shell "${shell}")
file(WRITE ${OUT} "${shell}")
