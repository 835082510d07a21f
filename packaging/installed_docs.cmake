# Writes two files of the documentation folder as they are installed, run as
#   cmake -DSOURCE_DIR=... -DOUTPUT_DIR=... -DGUIDES=a.md,b.md -P installed_docs.cmake
# README.md, whose links to the guides point beside it, as the guides are installed
# there, and whose links to what is not installed keep their text only; and the
# Debian copyright file in the machine-readable format, with the text of LICENSE.

cmake_minimum_required(VERSION 3.25)

file(READ ${SOURCE_DIR}/README.md readme)
string(REPLACE "," ";" GUIDES "${GUIDES}")
foreach(guide IN LISTS GUIDES)
  string(REPLACE "](docs/${guide}" "](${guide}" readme "${readme}")
endforeach()
string(REPLACE "](docs/rules/" "](rules/" readme "${readme}")
string(REPLACE "](LICENSE)" "](copyright)" readme "${readme}")
# Every other link into the source tree (docs/testing.md, the manual pages' sources,
# tests/...) names a file that is not there.
string(REGEX REPLACE "\\[([^]]*)\\]\\((docs|tests|src|script|tools|bench|fuzz|packaging)/[^)]*\\)"
       "\\1" readme "${readme}")
file(WRITE ${OUTPUT_DIR}/README.md "${readme}")

file(STRINGS ${SOURCE_DIR}/LICENSE license)
set(license_text "")
foreach(line IN LISTS license)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
string(REGEX MATCH "Copyright \\(c\\) ([^;]*)" holder_line "${license}")
set(holder "${CMAKE_MATCH_1}")
file(WRITE ${OUTPUT_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: kelvidor
Comment: The source is the project's own tree; script/package makes its tarball.

Files: *
Copyright: ${holder}
License: MIT

License: MIT
${license_text}")
