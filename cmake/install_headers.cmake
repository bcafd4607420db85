# Run by `cmake --install`: installs mqkit_headers (paths from the source
# root) and every header they include, found by following their
# #include "..." lines, into mqkit_include_destination. Read at install time,
# so the set follows the headers as they are.
cmake_policy(VERSION 3.20)
set(todo ${mqkit_headers})
set(seen "")
while(todo)
  list(POP_FRONT todo header)
  if(header IN_LIST seen)
    continue()
  endif()
  list(APPEND seen ${header})
  file(STRINGS ${mqkit_source}/${header} includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    if(NOT EXISTS ${mqkit_source}/${included})
      message(FATAL_ERROR "${header} includes ${included}, which is not in ${mqkit_source}")
    endif()
    list(APPEND todo ${included})
  endforeach()
endwhile()
list(SORT seen)
foreach(header IN LISTS seen)
  get_filename_component(folder ${header} DIRECTORY)
  file(INSTALL ${mqkit_source}/${header} DESTINATION ${mqkit_include_destination}/${folder})
endforeach()
# The list of them, for the installed tree's test (under DESTDIR as
# file(INSTALL) puts the headers).
list(JOIN seen "\n" listed)
file(WRITE $ENV{DESTDIR}${mqkit_include_destination}/mqkit_headers.txt "${listed}\n")
