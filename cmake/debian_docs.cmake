# The two files every Debian package carries in /usr/share/doc/<package>: the
# copyright in the machine-readable format, made from LICENSE, and a Debian
# changelog, made from CHANGELOG.md. Both are made at configure time from their
# sources, so neither can drift from them. Sets NL2VELDRAN_COPYRIGHT_FILE and
# NL2VELDRAN_DEBIAN_CHANGELOG; needs NL2VELDRAN_MAINTAINER.

set(NL2VELDRAN_LICENSE_SOURCE ${PROJECT_SOURCE_DIR}/LICENSE)
set(NL2VELDRAN_CHANGELOG_SOURCE ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${NL2VELDRAN_LICENSE_SOURCE} ${NL2VELDRAN_CHANGELOG_SOURCE})

# --- copyright -------------------------------------------------------------
file(READ ${NL2VELDRAN_LICENSE_SOURCE} licence_text)
if(NOT licence_text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.*)$")
  message(FATAL_ERROR "LICENSE: no line 'Copyright (c) ...' followed by the permission text")
endif()
set(licence_holders "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" licence_body)
# In the copyright format the text is indented by one blank and an empty line
# is written as " .".
string(REPLACE "\n" "\n " licence_body " ${licence_body}")
string(REPLACE "\n \n" "\n .\n" licence_body "${licence_body}")

set(NL2VELDRAN_COPYRIGHT_FILE ${PROJECT_BINARY_DIR}/debian/copyright)
file(WRITE ${NL2VELDRAN_COPYRIGHT_FILE}
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}
Upstream-Contact: ${NL2VELDRAN_MAINTAINER}

Files: *
Copyright: ${licence_holders}
License: Expat
${licence_body}
")

# --- changelog -------------------------------------------------------------
# CHANGELOG.md holds "## [<version>] - <yyyy-mm-dd>" headings, newest first,
# below an "## [Unreleased]" heading whose items belong to no version yet and
# so stay out. Under each version stand paragraphs and items ("- text", further lines indented by
# two blanks), and perhaps "### <kind>" headings (Added, Changed, ...) whose
# items the Debian changelog nests under "* <kind>:". Lines are wrapped anew,
# as the Debian changelog wants them within 80 columns.

# The weekday of a date, as the changelog's date line names it (Sakamoto's rule).
function(nl2veldran_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${month} - 1")
  list(GET offsets ${index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  set(names Sun Mon Tue Wed Thu Fri Sat)
  list(GET names ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# Appends `text` to the variable `out`, wrapped at 79 columns: the first line
# behind `first`, the others behind `rest`.
function(nl2veldran_wrap text first rest out)
  string(REGEX REPLACE "  +" " " text "${text}")
  string(STRIP "${text}" text)
  string(REPLACE " " ";" words "${text}")
  set(result "${${out}}")
  set(line "${first}")
  set(line_has_word FALSE)
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(line_has_word AND length GREATER 79)
      string(APPEND result "${line}\n")
      set(line "${rest}${word}")
    elseif(line_has_word)
      string(APPEND line " ${word}")
    else()
      string(APPEND line "${word}")
    endif()
    set(line_has_word TRUE)
  endforeach()
  string(APPEND result "${line}\n")
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

file(READ ${NL2VELDRAN_CHANGELOG_SOURCE} changelog_text)
string(REPLACE "`" "" changelog_text "${changelog_text}")
# The lines become a CMake list; a semicolon of the text waits outside it as a
# character list() does not split on.
string(ASCII 1 semicolon_stand_in)
string(REPLACE ";" "${semicolon_stand_in}" changelog_text "${changelog_text}")
string(REPLACE "\n" ";" changelog_lines "${changelog_text}")
# A last empty line ends the last item like any other.
list(APPEND changelog_lines "")

set(month_names Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(debian_changelog "")
set(entry_trailer "")
set(first_version "")
set(item "")  # the text of the item or paragraph being read
set(item_is_paragraph FALSE)
set(in_section FALSE)
set(in_unreleased FALSE)
foreach(line IN LISTS changelog_lines)
  if(NOT item STREQUAL "" AND (line MATCHES "^  +[^ ]" OR (item_is_paragraph AND line MATCHES "^[^-# ]")))
    string(STRIP "${line}" line)
    string(APPEND item " ${line}")
    continue()
  endif()
  if(NOT item STREQUAL "")
    if(in_section)
      nl2veldran_wrap("${item}" "    - " "      " debian_changelog)
    else()
      nl2veldran_wrap("${item}" "  * " "    " debian_changelog)
    endif()
    set(item "")
  endif()
  if(line STREQUAL "## [Unreleased]")
    if(NOT first_version STREQUAL "")
      message(FATAL_ERROR "CHANGELOG.md: '## [Unreleased]' stands above the newest version, not below '${first_version}'")
    endif()
    set(in_unreleased TRUE)
  elseif(line MATCHES "^## \\[([0-9][0-9A-Za-z.+~-]*)\\] - ([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    set(in_unreleased FALSE)
    set(version ${CMAKE_MATCH_1})
    set(year ${CMAKE_MATCH_2})
    set(day_text ${CMAKE_MATCH_4})
    math(EXPR month "${CMAKE_MATCH_3}")
    math(EXPR day "${CMAKE_MATCH_4}")
    if(first_version STREQUAL "")
      set(first_version ${version})
    else()
      string(APPEND debian_changelog "${entry_trailer}\n")
    endif()
    nl2veldran_weekday(${year} ${month} ${day} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET month_names ${month_index} month_name)
    string(APPEND debian_changelog "${PROJECT_NAME} (${version}) unstable; urgency=medium\n\n")
    set(entry_trailer
        "\n -- ${NL2VELDRAN_MAINTAINER}  ${weekday}, ${day_text} ${month_name} ${year} 00:00:00 +0000\n")
    set(in_section FALSE)
  elseif(line MATCHES "^## ")
    message(FATAL_ERROR "CHANGELOG.md: a version heading reads '## [<version>] - <yyyy-mm-dd>', not '${line}'")
  elseif(first_version STREQUAL "" OR in_unreleased)
    # The title, the introduction and what no version holds yet.
  elseif(line MATCHES "^### (.+)$")
    nl2veldran_wrap("${CMAKE_MATCH_1}:" "  * " "    " debian_changelog)
    set(in_section TRUE)
  elseif(line MATCHES "^- (.+)$")
    set(item "${CMAKE_MATCH_1}")
    set(item_is_paragraph FALSE)
  elseif(line MATCHES "^[^ ]")
    set(item "${line}")
    set(item_is_paragraph TRUE)
  elseif(NOT line STREQUAL "")
    message(FATAL_ERROR "CHANGELOG.md: a line that continues no item: '${line}'")
  endif()
endforeach()
string(APPEND debian_changelog "${entry_trailer}")

# A package whose changelog names another version confuses every tool that reads it.
if(NOT first_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md: the newest entry is '${first_version}', the project is ${PROJECT_VERSION}")
endif()

string(REPLACE "${semicolon_stand_in}" ";" debian_changelog "${debian_changelog}")
set(NL2VELDRAN_DEBIAN_CHANGELOG ${PROJECT_BINARY_DIR}/debian/changelog)
file(WRITE ${NL2VELDRAN_DEBIAN_CHANGELOG} "${debian_changelog}")
