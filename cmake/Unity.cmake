# Unity batches for the test programs: a test folder's sources compile as a few
# large files instead of one each, so the shared headers are read and their
# inline code compiled once per batch rather than once per source.
#
# Sources written separately may clash once they are compiled as one. Before it
# batches, cv_unity_sources reads every source and keeps apart
#   - sources that define the same file-scope name (a helper in the anonymous
#     namespace, a static, a fixture class, a constant): each name is taken from
#     the lines that start at the first column, where file-scope declarations
#     stand in this code's layout;
#   - a source with a file-scope `using namespace` or `#define`, which would
#     reach the sources after it: it closes its batch;
#   - a source that includes its own .moc, which compiles by itself.
# The reading is cautious: a line it misreads only costs a batch more. The
# batches are written whenever CMake runs, and every source's content is a
# configure dependency, so an edit that brings a clash re-batches before the
# compilation. The batch files name their sources relative to the source
# folder, which keeps them the same in every clone (shared compiler cache).
#
# A source still has to compile by itself (includes of its own, no reliance on
# another source's declarations): -DCV_UNITY_BUILD=OFF builds each alone.

option(CV_UNITY_BUILD "Compile each test folder in a few unity batches" ON)
set(CV_UNITY_BATCH_SIZE 16 CACHE STRING "Most sources in one unity batch")

# The file-scope names a source defines, into ${out_names}; ${out_leaks} is TRUE
# if the source's using-directives or macros would reach the sources after it.
function(_cv_unity_scan src out_names out_leaks)
  file(READ ${src} _text)
  # One list element per line: semicolons would split lines themselves, and
  # brackets or a backslash would join them.
  string(REPLACE ";" " " _text "${_text}")
  string(REPLACE "\\" " " _text "${_text}")
  string(REPLACE "[" "<" _text "${_text}")
  string(REPLACE "]" ">" _text "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_names "")
  set(_leaks FALSE)
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^(#[ \t]*define|using[ \t]+namespace)[ \t]")
      set(_leaks TRUE)
      continue()
    endif()
    # Only lines at the first column can declare at file scope; leave out
    # preprocessor lines, comments, braces, namespaces, templates' heads and
    # macro calls (TEST_F, INSTANTIATE_TEST_SUITE_P, Q_DECLARE_METATYPE, ...).
    if(_line MATCHES "^([ \t#/*{}()]|$)" OR _line MATCHES "^(namespace|template|extern \"|public:|private:|protected:)"
       OR _line MATCHES "^[A-Z_0-9]+[ \t]*\\(")
      continue()
    endif()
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
      if(NOT _name MATCHES "^(static_assert|return|else|if|for|while|do|switch|case|default|const|constexpr|static|inline)$")
        list(APPEND _names ${_name})
      endif()
    endif()
  endforeach()
  if(_names)
    list(REMOVE_DUPLICATES _names)
  endif()
  set(${out_names} "${_names}" PARENT_SCOPE)
  set(${out_leaks} ${_leaks} PARENT_SCOPE)
endfunction()

# Adds ${sources} to ${target}: in unity batches written to the target's build
# folder where CV_UNITY_BUILD is on, each by itself otherwise.
function(cv_unity_sources target)
  set(_sources ${ARGN})
  list(SORT _sources)
  if(NOT CV_UNITY_BUILD)
    target_sources(${target} PRIVATE ${_sources})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_sources})

  set(_batches 0)     # batches made so far
  set(_alone "")      # sources compiled by themselves
  foreach(_src IN LISTS _sources)
    file(READ ${_src} _text)
    if(_text MATCHES "#include[ \t]+\"[^\"]*\\.moc\"")
      list(APPEND _alone ${_src})
      continue()
    endif()
    _cv_unity_scan(${_src} _names _leaks)
    # The first batch still open that has room and none of the names.
    set(_chosen -1)
    set(_b 0)
    while(_b LESS _batches)
      if(NOT _closed_${_b})
        list(LENGTH _files_${_b} _n)
        if(_n LESS CV_UNITY_BATCH_SIZE)
          set(_free TRUE)
          foreach(_name IN LISTS _names)
            if(_name IN_LIST _names_${_b})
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
      set(_closed_${_chosen} FALSE)
    endif()
    list(APPEND _files_${_chosen} ${_src})
    list(APPEND _names_${_chosen} ${_names})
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
      set(_file ${_dir}/batch_${_b}.cpp)
      # Rewritten only when it changes, so that CMake runs recompile nothing.
      file(CONFIGURE OUTPUT ${_file} CONTENT "${_content}" @ONLY)
      target_sources(${target} PRIVATE ${_file} ${_files_${_b}})
      list(APPEND _written ${_file})
    endif()
    math(EXPR _b "${_b} + 1")
  endwhile()
  target_sources(${target} PRIVATE ${_alone})
  # Batch files left from an earlier grouping would only confuse a reader.
  file(GLOB _old ${_dir}/batch_*.cpp)
  foreach(_f IN LISTS _old)
    if(NOT _f IN_LIST _written)
      file(REMOVE ${_f})
    endif()
  endforeach()
endfunction()
