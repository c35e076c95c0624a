# A display that cannot open is a failure, not a usage error: status 1 and
# one line on standard error, in the terminal program without a terminal
# as in the window without a desktop.
#
#   cmake -DPROGRAM=<path> -P check_no_display.cmake
get_filename_component(name "${PROGRAM}" NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY ${PROGRAM}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err INPUT_FILE /dev/null TIMEOUT 20)
if(NOT status STREQUAL "1")
  message(SEND_ERROR "${name} without a display: status ${status}, not 1\n${err}")
endif()
if(NOT err MATCHES "^${name}: [^\n]+\n$")
  message(SEND_ERROR "${name} without a display: standard error is not one line:\n${err}")
endif()
