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
#     reach the sources after it: it stands last in its batch, one such source
#     a batch;
#   - a source whose own helper (anonymous namespace or static) has the name of
#     something a project header declares, which would make that name ambiguous
#     beside a source including the header: it compiles by itself. Only the
#     headers the folder's sources can reach count (the top folders their
#     includes name, and in turn those folders' headers'): a library folder
#     never sees the tests' helpers;
#   - a source that includes its own .moc, which compiles by itself.
# An anonymous namespace ends at its `} // namespace`, or at a `}` alone that
# the file's braces, counted without literals and comments, show to close it.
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
  set(_depths "")
  # Only a source's own helpers are told apart from its other names.
  if(NOT src MATCHES "\\.h$" AND "\n${_text}" MATCHES "\nnamespace[ \t]*{")
    _cv_unity_depths("${_text}" _depths)
  endif()
  # One list element per line: semicolons would split lines themselves, and
  # brackets or a backslash would join them.
  string(REPLACE ";" " " _text "${_text}")
  string(REPLACE "\\" " " _text "${_text}")
  # An array's bound (Row kRows[kCount] = {...}) is no name of the line's.
  string(REGEX REPLACE "\\[[^]\n]*\\]" "" _text "${_text}")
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
  list(LENGTH _lines _count)
  list(LENGTH _depths _counted)
  if(NOT _count EQUAL _counted)
    set(_depths "")
  endif()
  foreach(_line IN LISTS _lines)
    set(_depth "")
    if(NOT "${_depths}" STREQUAL "")
      list(POP_FRONT _depths _depth)
    endif()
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
      set(_anonymous_depth "${_depth}")
      continue()
    elseif(_line MATCHES "^}[ \t]*//[ \t]*namespace[ \t]*$")
      set(_anonymous FALSE)
      continue()
    elseif(_anonymous AND _line MATCHES "^}[ \t]*(//.*)?$" AND NOT _depth STREQUAL "" AND NOT _anonymous_depth STREQUAL "")
      # A brace alone closes the anonymous namespace where it brings the
      # nesting back to the namespace's own.
      math(EXPR _inner "${_anonymous_depth} + 1")
      if(_depth EQUAL _inner)
        set(_anonymous FALSE)
      endif()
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
    # What a brace pair on the line holds (a body, an initializer) is no
    # name of the line's either: each pair becomes a "$" its name stands by.
    string(REGEX REPLACE "{[^{}]*}" "$" _head "${_head}")
    string(REGEX REPLACE "{[^{}]*}" "$" _head "${_head}")
    # A member given its value or body outside its class (int T::n = 1,
    # void T::Move(...) { ... }) is no file-scope name.
    string(REGEX MATCHALL "(@@)?[A-Za-z_][A-Za-z0-9_]*[ \t]*(=[^=]|{|\\$)" _valued "${_head}")
    foreach(_v IN LISTS _valued)
      if(_v MATCHES "^@@")
        continue()
      endif()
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
    # A template's arguments (std::function<QString()>& Source()) name no
    # declaration of the line's: their parentheses are no parameter list.
    string(REGEX REPLACE "<[^<>={};]*>" "" _decl "${_decl}")
    string(REGEX REPLACE "<[^<>={};]*>" "" _decl "${_decl}")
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

# The nesting of braces at the start of each line of ${text} that starts at
# the first column (the lines _cv_unity_scan reads), into ${out}; empty when the
# braces cannot be trusted: literals and comments are left out first, and a
# count that goes below zero, does not end at zero or whose lines do not match
# the ones read (a comment over several lines) gives up. The reading then
# keeps an anonymous namespace open up to its `} // namespace`, which only
# costs a batch.
function(_cv_unity_depths text out)
  set(${out} "" PARENT_SCOPE)
  string(REPLACE ";" " " _t "${text}")
  # Escaped characters first, so that literals and comments are single
  # runs a simple pattern takes whole, the earliest one first.
  string(REGEX REPLACE "\\\\[^\n]" "_" _t "${_t}")
  string(REGEX REPLACE "\"[^\"\n]*\"|'[^'\n]*'|//[^\n]*|/\\*[^*]*\\*+([^*/][^*]*\\*+)*/" " " _t "${_t}")
  # Preprocessor lines (a macro's braces) count for nothing.
  string(REGEX REPLACE "\n#[^\n]*" "\n#" _t "\n${_t}")
  string(REPLACE "@" " " _t "${_t}")
  string(REGEX REPLACE "\n([A-Za-z_}#])" "\n@\\1" _t "${_t}")
  string(REGEX REPLACE "[^{}@]+" "" _t "${_t}")
  # One element per line read, after what stands before the first.
  string(REPLACE "@" ";x" _chunks "x${_t}")
  set(_depth 0)
  set(_depths "")
  set(_first TRUE)
  foreach(_chunk IN LISTS _chunks)
    if(_first)
      set(_first FALSE)
    else()
      list(APPEND _depths ${_depth})
    endif()
    string(REPLACE "}" "" _opens "${_chunk}")
    string(REPLACE "{" "" _closes "${_chunk}")
    string(LENGTH "${_opens}" _o)
    string(LENGTH "${_closes}" _c)
    # (Both lengths count the "x".)
    math(EXPR _depth "${_depth} + ${_o} - ${_c}")
    if(_depth LESS 0)
      return()
    endif()
  endforeach()
  if(_depth EQUAL 0)
    set(${out} "${_depths}" PARENT_SCOPE)
  endif()
endfunction()

# The top folders a file's includes name, into ${out} ("*" for a path going
# up, which could reach any of them); a name without a folder stays in the
# file's own folder.
function(_cv_unity_include_tops text out)
  string(REGEX MATCHALL "#[ \t]*include[ \t]*[<\"][^>\"\n]*" _includes "${text}")
  set(_tops "")
  foreach(_inc IN LISTS _includes)
    string(REGEX REPLACE "^#[ \t]*include[ \t]*[<\"]" "" _path "${_inc}")
    if(_path MATCHES "\\.\\.")
      set(_tops "*")
      break()
    elseif(_path MATCHES "^([^/]+)/")
      list(APPEND _tops ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _tops)
  set(${out} "${_tops}" PARENT_SCOPE)
endfunction()

# The names the project headers that ${ARGN} can reach declare at file scope:
# those of the top folders the sources and, in turn, those folders' headers
# include (a library's sources never see the tests' helpers). The headers are
# read once per CMake run.
function(_cv_unity_header_names out)
  get_property(_done GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_READ)
  if(NOT _done)
    # The source folders, not the build folders that may lie in the clone.
    file(GLOB _tops LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/*)
    set(_headers "")
    set(_top_names "")
    foreach(_top IN LISTS _tops)
      get_filename_component(_top_name ${_top} NAME)
      if(IS_DIRECTORY ${_top} AND NOT _top_name MATCHES "^(build|\\.)" AND NOT _top STREQUAL CMAKE_BINARY_DIR)
        file(GLOB_RECURSE _h CONFIGURE_DEPENDS ${_top}/*.h)
        list(APPEND _headers ${_h})
        list(APPEND _top_names ${_top_name})
        set(_all "")
        set(_reach "")
        foreach(_one IN LISTS _h)
          _cv_unity_scan(${_one} _n _l _k)
          list(TRANSFORM _n REPLACE "=>.*$" "")
          list(APPEND _all ${_n})
          file(READ ${_one} _text)
          _cv_unity_include_tops("${_text}" _inc)
          list(APPEND _reach ${_inc})
        endforeach()
        list(REMOVE_DUPLICATES _all)
        list(REMOVE_DUPLICATES _reach)
        set_property(GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_${_top_name} "${_all}")
        set_property(GLOBAL PROPERTY CV_UNITY_HEADER_REACH_${_top_name} "${_reach}")
      endif()
    endforeach()
    set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_headers})
    set_property(GLOBAL PROPERTY CV_UNITY_TOPS "${_top_names}")
    set_property(GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_READ TRUE)
  endif()
  get_property(_top_names GLOBAL PROPERTY CV_UNITY_TOPS)
  # The sources' own top folders and those their includes name.
  set(_wanted "")
  foreach(_src IN LISTS ARGN)
    file(RELATIVE_PATH _rel ${CMAKE_SOURCE_DIR} ${_src})
    if(_rel MATCHES "^([^/.][^/]*)/")
      list(APPEND _wanted ${CMAKE_MATCH_1})
    else()
      list(APPEND _wanted "*")
    endif()
    file(READ ${_src} _text)
    _cv_unity_include_tops("${_text}" _inc)
    list(APPEND _wanted ${_inc})
  endforeach()
  # Then what those folders' headers include, until nothing more comes.
  set(_seen "")
  while(_wanted)
    list(POP_FRONT _wanted _top)
    if(_top STREQUAL "*")
      set(_seen ${_top_names})
      break()
    endif()
    if(_top IN_LIST _seen OR NOT _top IN_LIST _top_names)
      continue()
    endif()
    list(APPEND _seen ${_top})
    get_property(_reach GLOBAL PROPERTY CV_UNITY_HEADER_REACH_${_top})
    list(APPEND _wanted ${_reach})
  endwhile()
  set(_all "")
  foreach(_top IN LISTS _seen)
    get_property(_n GLOBAL PROPERTY CV_UNITY_HEADER_NAMES_${_top})
    list(APPEND _all ${_n})
  endforeach()
  list(REMOVE_DUPLICATES _all)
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
  _cv_unity_header_names(_header_names ${_sources})

  set(_batches 0)     # batches made so far
  set(_alone "")      # sources compiled by themselves
  set(_first "")      # the others by their number, in order: first those
  set(_plain "")      # whose directives reach on, then the rest
  set(_i 0)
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
    set(_src_${_i} ${_src})
    set(_src_names_${_i} "${_names}")
    set(_src_leaks_${_i} ${_leaks})
    if(_leaks)
      list(APPEND _first ${_i})
    else()
      list(APPEND _plain ${_i})
    endif()
    math(EXPR _i "${_i} + 1")
  endforeach()
  # A source whose using-directive or macro would reach the sources after it
  # stands last in its batch, one such source a batch: those are placed first,
  # and the others go in before them.
  foreach(_i IN LISTS _first _plain)
    set(_src ${_src_${_i}})
    set(_names "${_src_names_${_i}}")
    set(_leaks ${_src_leaks_${_i}})
    # The first batch that has room and none of the names (and no source
    # that reaches on, for one that does).
    set(_chosen -1)
    set(_b 0)
    while(_b LESS _batches)
      if(NOT (_leaks AND _ends_${_b}))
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
      set(_ends_${_chosen} FALSE)
    endif()
    if(_ends_${_chosen})
      list(LENGTH _files_${_chosen} _n)
      math(EXPR _n "${_n} - 1")
      list(INSERT _files_${_chosen} ${_n} ${_src})
    else()
      list(APPEND _files_${_chosen} ${_src})
    endif()
    list(APPEND _names_${_chosen} ${_names})
    foreach(_name IN LISTS _names)
      if(_name MATCHES "^(.*)=>")
        list(APPEND _aliases_${_chosen} ${CMAKE_MATCH_1})
      endif()
    endforeach()
    if(_leaks)
      set(_ends_${_chosen} TRUE)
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
      # (A flag of GCC alone: clang has no such warning.)
      set_source_files_properties(${_file} PROPERTIES COMPILE_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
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
