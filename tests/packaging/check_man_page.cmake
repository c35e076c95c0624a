# A man page checked against its program: groff renders it without a
# warning, and the options it names are the ones the program's --help names.
#   cmake -DPAGE=<page> -DPROGRAM=<program> -P check_man_page.cmake

execute_process(COMMAND groff -man -ww -z ${PAGE} RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww on ${PAGE}:\n${warnings}")
endif()

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed (${status}): ${error}")
endif()
file(READ ${PAGE} page)
# The page as text: minus signs and font changes of the source taken out.
string(REPLACE "\\-" "-" page "${page}")
string(REGEX REPLACE "\\\\f[BIRP]" "" page "${page}")

# Option words: --name (up to a '=' or a space), or -x alone.
function(option_words text out)
  set(words)
  # Brackets would group CMake list items: they count as spaces here.
  string(REGEX REPLACE "[][]" " " text "${text}")
  string(REGEX MATCHALL "(^|[ \n\t,(|])--[a-zA-Z][-a-zA-Z0-9]*" long "${text}")
  string(REGEX MATCHALL "(^|[ \n\t,(|])-[a-zA-Z]([^-a-zA-Z0-9]|$)" short "${text}")
  foreach(match ${long} ${short})
    string(REGEX MATCH "--?[a-zA-Z][-a-zA-Z0-9]*" word "${match}")
    list(APPEND words ${word})
  endforeach()
  list(REMOVE_DUPLICATES words)
  list(SORT words)
  set(${out} "${words}" PARENT_SCOPE)
endfunction()

option_words("${help}" in_help)
option_words("${page}" in_page)
set(only_help ${in_help})
list(REMOVE_ITEM only_help ${in_page})
set(only_page ${in_page})
list(REMOVE_ITEM only_page ${in_help})
if(only_help OR only_page)
  message(FATAL_ERROR "${PAGE} and ${PROGRAM} --help name different options:\n"
                      "  only in --help: ${only_help}\n  only in the page: ${only_page}")
endif()
list(LENGTH in_help count)
message(STATUS "${PAGE}: ${count} options, as in --help: ${in_help}")
