# Unity batches: a folder's sources compile as a few large files instead of one
# each, so the shared headers are read and their inline code compiled once per
# batch rather than once per source. The program library's subsystem folders
# and the test folders are batched this way.
#
# Sources written separately may clash once they are compiled as one. Before it
# batches, cv_unity_sources reads every source and keeps apart
#   - sources that define the same file-scope name (a helper in the anonymous
#     namespace, a static, a fixture class, a constant): each name is taken from
#     the lines that start at the first column, where file-scope declarations
#     stand in this code's layout; a type alias may repeat in a batch when it
#     names the same type (using Box = frmPatients::Box;);
#   - a source with a file-scope `using namespace` or `#define`, which would
#     reach the sources after it: it closes its batch;
#   - a source whose own helper (anonymous namespace or static) has the name of
#     something a project header declares, which would make that name ambiguous
#     beside a source including the header: it compiles by itself;
#   - a source that includes its own .moc, which compiles by itself.
# The reading is cautious: a line it misreads only costs a batch more. The
# batches are written whenever CMake runs, and every source and header is a
# configure dependency, so an edit that brings a clash re-batches before the
# compilation. The batch files name their sources relative to the source
# folder, which keeps them the same in every clone (shared compiler cache).
#
# A source still has to compile by itself (includes of its own, no reliance on
# another source's declarations): -DCV_UNITY_BUILD=OFF builds each alone.

option(CV_UNITY_BUILD "Compile each source folder in a few unity batches" ON)
set(CV_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources in one unity batch")
# File-scope macros that make every name they define from their arguments
# (CV_FUZZ_TARGET(remittance) defines FuzzRun_remittance): two uses with other
# arguments may share a batch.
set(CV_UNITY_NAMING_MACROS CV_FUZZ_TARGET)

# The file-scope names a file declares, into ${out_names}, and of them those
# local to it (anonymous namespace, static) into ${out_locals}; ${out_leaks} is
# TRUE if its using-directives or macros would reach the sources after it.
function(_cv_unity_scan src out_names out_locals out_leaks)
  file(READ ${src} _text)
  # One list element per line: semicolons would split lines themselves, and
  # brackets or a backslash would join them.
  string(REPLACE ";" " " _text "${_text}")
  string(REPLACE "\\" " " _text "${_text}")
  string(REPLACE "[" "<" _text "${_text}")
  string(REPLACE "]" ">" _text "${_text}")
  set(_names "")
  set(_locals "")
  # The enumerators of a plain enum at file scope, over all its lines (words of
  # a comment in it are taken too).
  string(REGEX MATCHALL "\n(typedef[ \t]+)?enum[^{}]*{[^}]*}" _enums "\n${_text}")
  foreach(_enum IN LISTS _enums)
    if(NOT _enum MATCHES "^\n(typedef[ \t]+)?enum[ \t]+(class|struct)[^A-Za-z0-9_]")
      string(REGEX REPLACE "^[^{]*{" "" _body "${_enum}")
      string(REGEX REPLACE "=[^,}]*" "" _body "${_body}")
      string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" _enumerators "${_body}")
      list(APPEND _names ${_enumerators})
      list(APPEND _locals ${_enumerators})
    endif()
  endforeach()
  # Only lines at the first column matter (see below); taking just those keeps
  # the reading quick.
  string(REGEX MATCHALL "\n[A-Za-z_}#][^\n]*" _lines "\n${_text}")
  list(TRANSFORM _lines REPLACE "^\n" "")
  set(_leaks FALSE)
  set(_anonymous FALSE)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^(#[ \t]*define|using[ \t]+namespace)[ \t]")
      set(_leaks TRUE)
      continue()
    endif()
    # A type alias (using Box = frmPatients::Box;) may stand in several
    # sources of a batch as long as it names the same type: kept as
    # "Box=>frmPatients::Box".
    # (Semicolons were made blanks above.)
    if(_line MATCHES "^using[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*=([^=/]*)(//.*)?$")
      set(_alias ${CMAKE_MATCH_1})
      string(REGEX REPLACE "[ \t]" "" _target "${CMAKE_MATCH_2}")
      list(APPEND _names "${_alias}=>${_target}")
      if(_anonymous)
        list(APPEND _locals ${_alias})
      endif()
      continue()
    endif()
    if(_line MATCHES "^namespace[ \t]*{")
      set(_anonymous TRUE)
      continue()
    elseif(_line MATCHES "^}[ \t]*//[ \t]*namespace[ \t]*$")
      set(_anonymous FALSE)
      continue()
    endif()
    # Only lines at the first column can declare at file scope; leave out
    # preprocessor lines, comments, braces, namespaces, templates' heads and
    # macro calls (TEST_F, INSTANTIATE_TEST_SUITE_P, Q_DECLARE_METATYPE, ...).
    if(_line MATCHES "^([ \t#/*{}()]|$)" OR _line MATCHES "^(namespace|template|extern \"|public:|private:|protected:)"
       OR _line MATCHES "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P|BENCHMARK|BENCHMARK_MAIN)[ \t]*\\(")
      continue()
    endif()
    # Another macro at file scope (INSTANTIATE_TEST_SUITE_P, Q_DECLARE_METATYPE)
    # defines what its arguments name: the same use twice clashes. Its name
    # stands for arguments on the lines after.
    if(_line MATCHES "^([A-Z_0-9]+)[ \t]*\\((.*)$")
      set(_macro ${CMAKE_MATCH_1})
      string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*" _args "${CMAKE_MATCH_2}")
      list(TRANSFORM _args PREPEND "${_macro}:")
      # A macro whose every name is made from its arguments clashes only
      # through them.
      if(NOT _macro IN_LIST CV_UNITY_NAMING_MACROS)
        list(APPEND _names ${_macro})
      endif()
      list(APPEND _names ${_args})
      continue()
    endif()
    # Every name given a value on the line, for lists (int kTop = 1, kLeft = 2).
    # A base class (class T : public Base {) is no name of the source's, nor
    # is a parameter with a default (f(int n = 1, ...), the list maybe going on).
    string(REPLACE "::" "@@" _head "${_line}")
    string(REGEX REPLACE ":.*$" "" _head "${_head}")
    string(REGEX REPLACE "\\([^()]*\\)" "" _head "${_head}")
    string(REGEX REPLACE "\\([^()]*\\)" "" _head "${_head}")
    string(REGEX REPLACE "\\(.*$" "" _head "${_head}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z0-9_]*[ \t]*(=[^=]|{)" _valued "${_head}")
    foreach(_v IN LISTS _valued)
      string(REGEX REPLACE "[^A-Za-z0-9_].*$" "" _v "${_v}")
      if(_v MATCHES "^(int|unsigned|char|bool|long|short|double|float|auto|public|private|protected|class|struct|enum|const|constexpr|static|inline|return|operator)$")
        continue()
      endif()
      list(APPEND _names ${_v})
      if(_anonymous OR _line MATCHES "^static[ \t]")
        list(APPEND _locals ${_v})
      endif()
    endforeach()
    string(REPLACE "::" "@@" _decl "${_line}")
    string(REGEX REPLACE "[(={:].*$" "" _decl "${_decl}")
    string(REPLACE "@@" "::" _decl "${_decl}")
    string(REGEX REPLACE "[ \t]+(final|override)[ \t]*$" "" _decl "${_decl}")
    # A member defined outside its class (Fixture::SetUp) is no file-scope name.
    if(_decl MATCHES "::[ \t~]*[A-Za-z_][A-Za-z0-9_]*[^A-Za-z0-9_:]*$")
      continue()
    endif()
    if(_decl MATCHES "([A-Za-z_][A-Za-z0-9_]*)[^A-Za-z0-9_]*$")
      set(_name ${CMAKE_MATCH_1})
      if(NOT _name MATCHES "^(static_assert|return|else|if|for|while|do|switch|case|default|const|constexpr|static|inline|operator|void|enum|class|struct|union)$")
        list(APPEND _names ${_name})
        if(_anonymous OR _line MATCHES "^static[ \t]")
          list(APPEND _locals ${_name})
        endif()
      endif()
    endif()
  endforeach()
  list(FILTER _names EXCLUDE REGEX "^$")
  list(FILTER _locals EXCLUDE REGEX "^$")
  list(REMOVE_DUPLICATES _names)
  list(REMOVE_DUPLICATES _locals)
  set(${out_names} "${_names}" PARENT_SCOPE)
  set(${out_locals} "${_locals}" PARENT_SCOPE)
  set(${out_leaks} ${_leaks} PARENT_SCOPE)
endfunction()

# The names every project header declares at file scope, read once per CMake run.
function(_cv_unity_header_names out)
  get_property(_done GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_READ)
  if(NOT _done)
    # The source folders, not the build folders that may lie in the clone.
    file(GLOB _tops LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/*)
    set(_headers "")
    foreach(_top IN LISTS _tops)
      get_filename_component(_top_name ${_top} NAME)
      if(IS_DIRECTORY ${_top} AND NOT _top_name MATCHES "^(build|\\.)" AND NOT _top STREQUAL CMAKE_BINARY_DIR)
        file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${_top}/*.h)
        list(APPEND _headers ${_h})
      endif()
    endforeach()
    set(_all "")
    foreach(_h IN LISTS _headers)
      _cv_unity_scan(${_h} _n _l _k)
      list(TRANSFORM _n REPLACE "=>.*$" "")
      list(APPEND _all ${_n})
    endforeach()
    list(REMOVE_DUPLICATES _all)
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_headers})
    set_property(GLOBAL PROPERTY CV_UNITY_HEADER_NAMES "${_all}")
    set_property(GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_READ TRUE)
  endif()
  get_property(_all GLOBAL PROPERTY CV_UNITY_HEADER_NAMES)
  set(${out} "${_all}" PARENT_SCOPE)
endfunction()

# Adds ${sources} to ${target}: in unity batches ${target}_unity/${name}_<n>.cpp
# in the build folder where CV_UNITY_BUILD is on, each by itself otherwise.
function(cv_unity_sources target name)
  set(_sources ${ARGN})
  list(SORT _sources)
  if(NOT CV_UNITY_BUILD)
    target_sources(${target} PRIVATE ${_sources})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sources})
  _cv_unity_header_names(_header_names)

  set(_batches 0)     # batches made so far
  set(_alone "")      # sources compiled by themselves
  foreach(_src IN LISTS _sources)
    file(READ ${_src} _text)
    if(_text MATCHES "#include[ \t]+\"[^\"]*\\.moc\"")
      list(APPEND _alone ${_src})
      continue()
    endif()
    _cv_unity_scan(${_src} _names _locals _leaks)
    set(_shadows FALSE)
    foreach(_name IN LISTS _locals)
      if(_name IN_LIST _header_names)
        set(_shadows TRUE)
        break()
      endif()
    endforeach()
    if(_shadows)
      list(APPEND _alone ${_src})
      continue()
    endif()
    # The first batch still open that has room and none of the names.
    set(_chosen -1)
    set(_b 0)
    while(_b LESS _batches)
      if(NOT _closed_${_b})
        list(LENGTH _files_${_b} _n)
        if(_n LESS CV_UNITY_BATCH_SIZE)
          set(_free TRUE)
          foreach(_name IN LISTS _names)
            if(_name MATCHES "^(.*)=>")
              # An alias: free beside the same alias, not beside another
              # one of the name or anything else of the name.
              set(_plain ${CMAKE_MATCH_1})
              if(_plain IN_LIST _names_${_b}
                 OR (_plain IN_LIST _aliases_${_b} AND NOT _name IN_LIST _names_${_b}))
                set(_free FALSE)
                break()
              endif()
            elseif(_name IN_LIST _names_${_b} OR _name IN_LIST _aliases_${_b})
              set(_free FALSE)
              break()
            endif()
          endforeach()
          if(_free)
            set(_chosen ${_b})
            break()
          endif()
        endif()
      endif()
      math(EXPR _b "${_b} + 1")
    endwhile()
    if(_chosen EQUAL -1)
      set(_chosen ${_batches})
      math(EXPR _batches "${_batches} + 1")
      set(_files_${_chosen} "")
      set(_names_${_chosen} "")
      set(_aliases_${_chosen} "")
      set(_closed_${_chosen} FALSE)
    endif()
    list(APPEND _files_${_chosen} ${_src})
    list(APPEND _names_${_chosen} ${_names})
    foreach(_name IN LISTS _names)
      if(_name MATCHES "^(.*)=>")
        list(APPEND _aliases_${_chosen} ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(_leaks)
      set(_closed_${_chosen} TRUE)
    endif()
  endforeach()

  set(_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_unity)
  set(_written "")
  set(_b 0)
  while(_b LESS _batches)
    list(LENGTH _files_${_b} _n)
    if(_n EQUAL 1)
      target_sources(${target} PRIVATE ${_files_${_b}})
    else()
      set(_content "// Unity batch of ${target}, written by CMake (cmake/Unity.cmake).\n")
      foreach(_src IN LISTS _files_${_b})
        file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
        string(APPEND _content "#include \"${_rel}\"\n")
        # Listed for the editors and for AUTOMOC, compiled through the batch.
        set_source_files_properties(${_src} PROPERTIES HEADER_FILE_ONLY ON)
      endforeach()
      set(_file ${_dir}/${name}_${_b}.cpp)
      # Rewritten only when it changes, so that CMake runs recompile nothing.
      file(CONFIGURE OUTPUT ${_file} CONTENT "${_content}" @ONLY)
      # The sources are whole files of their own, not headers: a type in their
      # anonymous namespace under a test's class is no hazard across files.
      set_source_files_properties(${_file} PROPERTIES COMPILE_OPTIONS -Wno-subobject-linkage)
      target_sources(${target} PRIVATE ${_file} ${_files_${_b}})
      list(APPEND _written ${_file})
    endif()
    math(EXPR _b "${_b} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${_alone})
  # Batch files left from an earlier grouping would only confuse a reader.
  file(GLOB _old ${_dir}/${name}_*.cpp)
  foreach(_f IN LISTS _old)
    if(NOT _f IN_LIST _written)
      file(REMOVE ${_f})
    endif()
  endforeach()
endfunction()
