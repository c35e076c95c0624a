# Every program and tool reads its command line by the same rule: --help and
# --version answer a command line that is otherwise right; a usage error
# anywhere on it wins (status 2, one line on standard error with the same
# hint, nothing on standard output).
#
#   cmake -DPROGRAM=<path> -P check_usage.cmake
get_filename_component(name "${PROGRAM}" NAME)

function(expect_run args status out_check err_expected)
  execute_process(COMMAND ${PROGRAM} ${args} RESULT_VARIABLE got OUTPUT_VARIABLE out ERROR_VARIABLE err
                  INPUT_FILE /dev/null TIMEOUT 20)
  string(REPLACE ";" " " shown "${args}")
  if(NOT got STREQUAL status)
    message(SEND_ERROR "${name} ${shown}: status ${got}, not ${status}\n${err}")
  endif()
  if(out_check STREQUAL "empty" AND NOT out STREQUAL "")
    message(SEND_ERROR "${name} ${shown}: wrote to standard output:\n${out}")
  elseif(out_check STREQUAL "help" AND NOT out MATCHES "--help")
    message(SEND_ERROR "${name} ${shown}: no help on standard output:\n${out}")
  endif()
  if(NOT err STREQUAL err_expected)
    message(SEND_ERROR "${name} ${shown}: standard error\n  is: ${err}\n  not: ${err_expected}")
  endif()
endfunction()

expect_run("--help" 0 help "")
expect_run("-h" 0 help "")
expect_run("--version" 0 any "")
set(bogus "${name}: unknown option '--bogus' (try --help)\n")
expect_run("--help;--bogus" 2 empty "${bogus}")
expect_run("--bogus;--help" 2 empty "${bogus}")
expect_run("--version;--bogus" 2 empty "${bogus}")
expect_run("--help=1" 2 empty "${name}: option --help takes no value (try --help)\n")
