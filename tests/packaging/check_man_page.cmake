# A man page checked against its program: groff renders it without a
# warning and within 80 columns, the options it names are the ones the
# program's --help names, and its OPTIONS section says what --help says.
#   cmake -DPAGE=<page> -DPROGRAM=<program> -P check_man_page.cmake

execute_process(COMMAND groff -man -ww -z ${PAGE} RESULT_VARIABLE status ERROR_VARIABLE warnings)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "groff -man -ww on ${PAGE}:\n${warnings}")
endif()

# Rendered for a terminal of 80 columns, as man does there.
execute_process(COMMAND groff -man -Tascii -rLL=80n -P-c -P-b -P-o -P-u ${PAGE}
                RESULT_VARIABLE status OUTPUT_VARIABLE rendered ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "groff -man -Tascii on ${PAGE}: ${error}")
endif()
string(REPLACE ";" "," rendered "${rendered}")
string(REPLACE "\n" ";" rendered_lines "${rendered}")
set(too_wide)
foreach(line IN LISTS rendered_lines)
  string(LENGTH "${line}" width)
  if(width GREATER 80)
    string(APPEND too_wide "  ${width}: ${line}\n")
  endif()
endforeach()
if(too_wide)
  message(FATAL_ERROR "${PAGE} has lines wider than 80 columns:\n${too_wide}")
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

# The OPTIONS section word for word as the options of --help (the lines
# from one starting with two spaces and a dash, with the lines indented
# under it), in the same order.
string(REPLACE ";" "," help_text "${help}")
string(REPLACE "\n" ";" help_lines "${help_text}")
set(help_options "")
set(in_option OFF)
foreach(line IN LISTS help_lines)
  if(line MATCHES "^  -")
    set(in_option ON)
    string(APPEND help_options " ${line}")
  elseif(in_option AND line MATCHES "^   +[^ ]")
    string(APPEND help_options " ${line}")
  else()
    set(in_option OFF)
  endif()
endforeach()
string(REGEX MATCH "\n\\.SH OPTIONS\n.*" page_options "${page}")
string(REGEX REPLACE "^\n\\.SH OPTIONS\n" "" page_options "${page_options}")
string(REGEX REPLACE "\n\\.SH .*" "" page_options "${page_options}")
string(REGEX REPLACE "(^|\n)\\.TP(\n|$)" "\\1" page_options "${page_options}")
string(REPLACE "\\e" "\\" page_options "${page_options}")
string(REPLACE "\\&" "" page_options "${page_options}")
string(REPLACE ";" "," page_options "${page_options}")
foreach(text help_options page_options)
  string(REGEX REPLACE "[ \n\t]+" " " ${text} "${${text}}")
  string(STRIP "${${text}}" ${text})
endforeach()
if(NOT page_options STREQUAL help_options)
  message(FATAL_ERROR "the OPTIONS of ${PAGE} are not those of ${PROGRAM} --help:\n"
                      "  page: ${page_options}\n  help: ${help_options}")
endif()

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
