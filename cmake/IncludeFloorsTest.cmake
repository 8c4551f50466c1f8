# The source tree stands in floors, each using only what lies on its own floor
# or below: platform/, then core/, then the subsystem folders (which call each
# other freely), then the program's shell/ that knows every window. This reads
# the includes of the lower floors and fails on one that reaches up, naming the
# file and the include. First it checks its own reading on a small tree.
#   cmake -DCV_SUBSYSTEMS=printing,reference,... -P cmake/IncludeFloorsTest.cmake
cmake_minimum_required(VERSION 3.25)

# Appends to ${out} every include of the sources below ${root}/${folder} that
# names a file of the tree outside the top folders ${allowed}, as
# "<file>: #include <what>". An include is looked for where the compiler looks:
# a quoted one beside its source first, then from the tree's top; one found in
# neither place (Qt, the system, generated files) is no file of the tree.
function(cv_includes_outside root folder allowed out)
  set(_found ${${out}})
  file(GLOB_RECURSE _files RELATIVE ${root} ${root}/${folder}/*.cpp ${root}/${folder}/*.h)
  list(SORT _files)
  foreach(_file IN LISTS _files)
    file(STRINGS ${root}/${_file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
    get_filename_component(_dir ${root}/${_file} DIRECTORY)
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "[<\"]([^>\"]+)([>\"])" _written "${_line}")
      set(_name ${CMAKE_MATCH_1})
      if(CMAKE_MATCH_2 STREQUAL "\"" AND EXISTS ${_dir}/${_name})
        set(_path ${_dir}/${_name})
      elseif(EXISTS ${root}/${_name})
        set(_path ${root}/${_name})
      else()
        continue()
      endif()
      cmake_path(NORMAL_PATH _path)
      cmake_path(RELATIVE_PATH _path BASE_DIRECTORY ${root})
      string(REGEX MATCH "^[^/]+" _top "${_path}")
      if(NOT _top STREQUAL ".." AND NOT _top IN_LIST allowed)
        list(APPEND _found "${_file}: #include ${_written}")
      endif()
    endforeach()
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# Every include that reaches above its floor, under ${root}.
function(cv_include_floor_violations root subsystems out)
  set(_found "")
  cv_includes_outside(${root} platform "platform" _found)
  cv_includes_outside(${root} core "platform;core" _found)
  foreach(_sub IN LISTS subsystems)
    cv_includes_outside(${root} ${_sub} "platform;core;${subsystems}" _found)
  endforeach()
  set(${out} ${_found} PARENT_SCOPE)
endfunction()

# --- the reading itself, on a tree made for it -----------------------------------
# In the working folder: under CTest, the build folder.
set(_fixture ${CMAKE_CURRENT_BINARY_DIR}/include_floors_tree)
file(REMOVE_RECURSE ${_fixture})
foreach(_empty platform/Q.h core/C.h core/Local.h patients/W.h claims/K.h shell/S.h)
  file(WRITE ${_fixture}/${_empty} "#pragma once\n")
endforeach()
file(WRITE ${_fixture}/platform/P.h "#include \"platform/Q.h\"\n#include \"core/C.h\"\n#include <QString>\n")
file(WRITE ${_fixture}/core/C.cpp [[
#include "core/C.h"
#include "Local.h"
#include "patients/W.h"
  #  include <patients/W.h>
#include "../patients/W.h"
// #include "patients/W.h"
#include <QString>
#include "C.moc"
#include "platform/Q.h"
]])
file(WRITE ${_fixture}/patients/W.cpp
     "#include \"patients/W.h\"\n#include \"claims/K.h\"\n#include \"core/C.h\"\n#include \"shell/S.h\"\n")
file(WRITE ${_fixture}/shell/S.cpp "#include \"shell/S.h\"\n#include \"patients/W.h\"\n")
cv_include_floor_violations(${_fixture} "patients;claims" _seen)
file(REMOVE_RECURSE ${_fixture})
set(_expected
    "core/C.cpp: #include \"patients/W.h\""
    "core/C.cpp: #include <patients/W.h>"
    "core/C.cpp: #include \"../patients/W.h\""
    "patients/W.cpp: #include \"shell/S.h\""
    "platform/P.h: #include \"core/C.h\"")
list(SORT _seen)
list(SORT _expected)
if(NOT _seen STREQUAL _expected)
  string(REPLACE ";" "\n  " _seen "${_seen}")
  string(REPLACE ";" "\n  " _expected "${_expected}")
  message(FATAL_ERROR "The include reading is wrong on its own test tree.\nFound:\n  ${_seen}\nExpected:\n  ${_expected}")
endif()

# --- the tree ----------------------------------------------------------------------
if(NOT DEFINED CV_SUBSYSTEMS)
  message(FATAL_ERROR "CV_SUBSYSTEMS (the subsystem folders, comma-separated) is not given")
endif()
string(REPLACE "," ";" _subsystems "${CV_SUBSYSTEMS}")
get_filename_component(_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
cv_include_floor_violations(${_root} "${_subsystems}" _reaching)
if(_reaching)
  string(REPLACE ";" "\n  " _reaching "${_reaching}")
  message(FATAL_ERROR "Includes that reach above their floor (platform, core, the subsystems, the shell):\n  "
                      "${_reaching}")
endif()
