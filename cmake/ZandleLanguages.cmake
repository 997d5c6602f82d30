# The language table, data/languages.tsv (its top says what each field is),
# read once for the whole build.
#
# zandle_read_languages(<table>) sets, in the caller's scope:
#   ZANDLE_LANGUAGES                  the codes in the table's order ("en;de;...")
#   ZANDLE_LANGUAGE_<code>_<FIELD>    each field of each row, "-" read as empty;
#                                     FIELD is one of CODE NAME NATIVE LETTERS
#                                     FOLDS FACES LIST PACKAGE CUBES HUNSPELL
#                                     HUNSPELL_DIC LICENCE
# and stops the configuration on a row of the wrong shape.
#
# zandle_language_dictionary(<code> <var>) sets <var> to the file name of a
# language's dictionary: spellcheck.dct for English, else spellcheck-<code>.dct.
#
# zandle_language_copyright_lines(<var>) sets <var> to the copyright file's
# lines naming each dictionary other than English's with its licence, the
# names in one column:
#   "  /usr/share/zandle/spellcheck-de.dct     German, from wngerman: GPL-2+"
#
# zandle_language_cxx_rows(<var>) sets <var> to the rows of round::Language
# initialisers (round/LanguageTable.h.in): code, names, letters ("A-Z"
# spelled out), folds and faces as {u'Q', QStringLiteral("QU")} pairs (a face
# that is not one character fails to compile), list, package, dictionary file
# and Hunspell dictionary.
#
# Run as a script (cmake [-DZANDLE_LANGUAGE_TABLE=<table>] -P this file, or
# with the table in the environment's ZANDLE_LANGUAGE_TABLE, as the tools/
# scripts take it) it prints the codes, then those copyright lines, for a
# check from outside.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

set(ZANDLE_LANGUAGE_FIELDS CODE NAME NATIVE LETTERS FOLDS FACES LIST PACKAGE CUBES HUNSPELL HUNSPELL_DIC LICENCE)

function(zandle_read_languages table)
  file(STRINGS "${table}" lines ENCODING UTF-8)
  list(LENGTH ZANDLE_LANGUAGE_FIELDS field_count)
  set(codes "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*(#|$)")
      continue()
    endif()
    string(REGEX REPLACE "\t+" ";" fields "${line}")
    list(LENGTH fields count)
    if(NOT count EQUAL field_count)
      message(FATAL_ERROR "${table}: ${count} fields, not ${field_count}, in the row: ${line}")
    endif()
    list(GET fields 0 code)
    if(NOT code MATCHES "^[a-z][a-z][a-z]?(-[A-Za-z0-9]+)?$")
      message(FATAL_ERROR "${table}: \"${code}\" is not a language code (\"de\", \"pt-BR\")")
    endif()
    if(code IN_LIST codes)
      message(FATAL_ERROR "${table}: the language ${code} has two rows")
    endif()
    list(APPEND codes "${code}")
    set(index 0)
    foreach(name IN LISTS ZANDLE_LANGUAGE_FIELDS)
      list(GET fields ${index} value)
      if(value STREQUAL "-")
        set(value "")
      endif()
      set(ZANDLE_LANGUAGE_${code}_${name} "${value}" PARENT_SCOPE)
      math(EXPR index "${index} + 1")
    endforeach()
  endforeach()
  list(GET codes 0 first)
  if(NOT first STREQUAL "en")
    message(FATAL_ERROR "${table}: English (en) must be the first row")
  endif()
  set(ZANDLE_LANGUAGES "${codes}" PARENT_SCOPE)
endfunction()

function(zandle_language_dictionary code var)
  if(code STREQUAL "en")
    set(${var} "spellcheck.dct" PARENT_SCOPE)
  else()
    set(${var} "spellcheck-${code}.dct" PARENT_SCOPE)
  endif()
endfunction()

function(zandle_language_copyright_lines var)
  set(folder "/usr/share/zandle/")
  set(width 0)
  foreach(code IN LISTS ZANDLE_LANGUAGES)
    zandle_language_dictionary("${code}" file)
    string(LENGTH "${folder}${file}" length)
    if(NOT code STREQUAL "en" AND length GREATER width)
      set(width ${length})
    endif()
  endforeach()
  math(EXPR indent "${width} + 4")
  string(REPEAT " " ${indent} continuation)
  set(text "")
  foreach(code IN LISTS ZANDLE_LANGUAGES)
    if(code STREQUAL "en")
      continue()
    endif()
    zandle_language_dictionary("${code}" file)
    set(path "${folder}${file}")
    string(LENGTH "${path}" length)
    math(EXPR pad "${width} - ${length} + 2")
    string(REPEAT " " ${pad} spaces)
    string(REPLACE " | " "\n${continuation}" licence "${ZANDLE_LANGUAGE_${code}_LICENCE}")
    string(APPEND text "  ${path}${spaces}${licence}\n")
  endforeach()
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# A text as a C++ QString literal.
function(_zandle_cxx_text value var)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REPLACE "\"" "\\\"" value "${value}")
  set(${var} "QStringLiteral(\"${value}\")" PARENT_SCOPE)
endfunction()

# "Q=QU Ĳ=IJ" as {{u'Q', QStringLiteral("QU")}, {u'Ĳ', QStringLiteral("IJ")}}:
# a face or a fold's letter that is not one character fails to compile.
function(_zandle_cxx_pairs value var)
  set(items "")
  if(NOT value STREQUAL "")
    string(REPLACE " " ";" pairs "${value}")
    foreach(pair IN LISTS pairs)
      string(FIND "${pair}" "=" at)
      if(at LESS 1)
        message(FATAL_ERROR "${ZANDLE_LANGUAGE_TABLE}: \"${pair}\" is not of the form from=to")
      endif()
      string(SUBSTRING "${pair}" 0 ${at} from)
      math(EXPR at "${at} + 1")
      string(SUBSTRING "${pair}" ${at} -1 to)
      if(from MATCHES "['\\]" OR to STREQUAL "")
        message(FATAL_ERROR "${ZANDLE_LANGUAGE_TABLE}: \"${pair}\" is not of the form from=to")
      endif()
      _zandle_cxx_text("${to}" to_text)
      list(APPEND items "{u'${from}', ${to_text}}")
    endforeach()
  endif()
  list(JOIN items ", " text)
  set(${var} "{${text}}" PARENT_SCOPE)
endfunction()

function(zandle_language_cxx_rows var)
  set(rows "")
  foreach(code IN LISTS ZANDLE_LANGUAGES)
    set(row "")
    if(code STREQUAL "en")
      list(APPEND row "QString()")
    else()
      _zandle_cxx_text("${code}" text)
      list(APPEND row "${text}")
    endif()
    string(REPLACE "A-Z" "ABCDEFGHIJKLMNOPQRSTUVWXYZ" letters "${ZANDLE_LANGUAGE_${code}_LETTERS}")
    foreach(value IN ITEMS "${ZANDLE_LANGUAGE_${code}_NAME}" "${ZANDLE_LANGUAGE_${code}_NATIVE}" "${letters}")
      _zandle_cxx_text("${value}" text)
      list(APPEND row "${text}")
    endforeach()
    _zandle_cxx_pairs("${ZANDLE_LANGUAGE_${code}_FOLDS}" text)
    list(APPEND row "${text}")
    _zandle_cxx_pairs("${ZANDLE_LANGUAGE_${code}_FACES}" text)
    list(APPEND row "${text}")
    zandle_language_dictionary("${code}" dictionary)
    foreach(value IN ITEMS "${ZANDLE_LANGUAGE_${code}_LIST}" "${ZANDLE_LANGUAGE_${code}_PACKAGE}" "${dictionary}"
                           "${ZANDLE_LANGUAGE_${code}_HUNSPELL_DIC}")
      _zandle_cxx_text("${value}" text)
      list(APPEND row "${text}")
    endforeach()
    list(JOIN row ",\n     " row_text)
    string(APPEND rows "    {${row_text}},\n")
  endforeach()
  set(${var} "${rows}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT ZANDLE_LANGUAGE_TABLE AND DEFINED ENV{ZANDLE_LANGUAGE_TABLE})
    set(ZANDLE_LANGUAGE_TABLE "$ENV{ZANDLE_LANGUAGE_TABLE}")
  elseif(NOT ZANDLE_LANGUAGE_TABLE)
    get_filename_component(ZANDLE_LANGUAGE_TABLE "${CMAKE_CURRENT_LIST_DIR}/../data/languages.tsv" ABSOLUTE)
  endif()
  zandle_read_languages("${ZANDLE_LANGUAGE_TABLE}")
  zandle_language_copyright_lines(lines)
  list(JOIN ZANDLE_LANGUAGES " " codes)
  message("${codes}\n${lines}")
endif()
