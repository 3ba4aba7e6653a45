# The programs' common options, read from their one table, platform/options.txt:
#   KENPO_OPTIONS_FILE    that file
#   KENPO_OPTIONS         the options' names, in the table's order
#   KENPO_FLAG_OPTIONS    those without a value, as a shell pattern: "--a | --b"
#   KENPO_VALUE_OPTIONS   those with a value, the same way
#   KENPO_OPTION_VALUE_<name>, KENPO_OPTION_HELP_<name>: its value's name, its help
# and kenpo_options_header(FILE) writes them for C++ (see options_table.h).
set(KENPO_OPTIONS_FILE ${PROJECT_SOURCE_DIR}/platform/options.txt)
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KENPO_OPTIONS_FILE})

function(kenpo_read_options)
  # A semicolon would part a CMake list: it stands in the text as this while read.
  set(semicolon "<semicolon>")
  file(READ ${KENPO_OPTIONS_FILE} text)
  string(REPLACE ";" "${semicolon}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(names)
  set(flags)
  set(values)
  set(name)
  set(line_no 0)
  foreach(line IN LISTS lines)
    math(EXPR line_no "${line_no} + 1")
    if(line STREQUAL "" OR line MATCHES "^#")
      continue()
    elseif(line MATCHES "^(--[a-z][a-z-]*)( ([^ ]+))?$")
      set(name ${CMAKE_MATCH_1})
      if(name IN_LIST names)
        message(FATAL_ERROR "${KENPO_OPTIONS_FILE}:${line_no}: ${name} is in the table twice")
      endif()
      list(APPEND names ${name})
      set(value_${name} "${CMAKE_MATCH_3}")
      set(help_${name})
      if("${CMAKE_MATCH_3}" STREQUAL "")
        list(APPEND flags ${name})
      else()
        list(APPEND values ${name})
      endif()
    elseif(line MATCHES "^    ([^ ].*)$" AND name)
      string(REPLACE "${semicolon}" ";" help "${CMAKE_MATCH_1}")
      if("${help_${name}}" STREQUAL "")
        set(help_${name} "${help}")
      else()
        string(APPEND help_${name} "\n${help}")
      endif()
    else()
      message(FATAL_ERROR "${KENPO_OPTIONS_FILE}:${line_no}: neither an option (--name [VALUE]) "
                          "nor a line of its help (indented by four spaces): '${line}'")
    endif()
  endforeach()
  foreach(name IN LISTS names)
    if("${help_${name}}" STREQUAL "")
      message(FATAL_ERROR "${KENPO_OPTIONS_FILE}: ${name} has no line of help")
    endif()
    set(KENPO_OPTION_VALUE_${name} "${value_${name}}" PARENT_SCOPE)
    set(KENPO_OPTION_HELP_${name} "${help_${name}}" PARENT_SCOPE)
  endforeach()
  set(KENPO_OPTIONS ${names} PARENT_SCOPE)
  list(JOIN flags " | " flags)
  list(JOIN values " | " values)
  set(KENPO_FLAG_OPTIONS "${flags}" PARENT_SCOPE)
  set(KENPO_VALUE_OPTIONS "${values}" PARENT_SCOPE)
endfunction()
kenpo_read_options()

# C++: the enumeration Opt (--snap-dir is Opt::SnapDir) and the table
# optionTable, in namespace pc98. The file is written only when it changes.
function(kenpo_options_header file)
  set(ids)
  set(rows)
  foreach(name IN LISTS KENPO_OPTIONS)
    string(SUBSTRING ${name} 2 -1 words)
    string(REPLACE "-" ";" words ${words})
    set(id)
    foreach(word IN LISTS words)
      string(SUBSTRING ${word} 0 1 first)
      string(SUBSTRING ${word} 1 -1 rest)
      string(TOUPPER ${first} first)
      string(APPEND id ${first}${rest})
    endforeach()
    list(APPEND ids ${id})
    set(help "${KENPO_OPTION_HELP_${name}}")
    string(REPLACE "\\" "\\\\" help "${help}")
    string(REPLACE "\"" "\\\"" help "${help}")
    string(REPLACE "\n" "\\n" help "${help}")
    string(APPEND rows "    {Opt::${id}, \"${name}\", \"${KENPO_OPTION_VALUE_${name}}\", \"${help}\"},\n")
  endforeach()
  list(JOIN ids ", " ids)
  set(content "// Made by the build from platform/options.txt: the programs' common options.
#pragma once

namespace pc98 {

enum class Opt { ${ids} };

struct OptionSpec {
    Opt id;
    const char* name;   // \"--scale\"
    const char* value;  // the name of its value in --help; \"\" when it takes none
    const char* help;   // its lines in --help, parted by '\\n'
};

inline constexpr OptionSpec optionTable[] = {
${rows}};

}  // namespace pc98
")
  set(old)
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE ${file} "${content}")
  endif()
endfunction()
