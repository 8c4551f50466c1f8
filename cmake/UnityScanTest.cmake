# Checks how cmake/Unity.cmake reads a source: which file-scope names it finds
# and which of them it takes for the file's own helpers. A helper taken for an
# exported name could shadow a header's declaration inside a batch and break
# the build, so every case where the reading may not be sure must keep the
# helper local. Run by CTest: cmake -P cmake/UnityScanTest.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/Unity.cmake)

if(DEFINED ENV{TMPDIR})
  set(_tmp_root $ENV{TMPDIR})
else()
  set(_tmp_root /tmp)
endif()
string(RANDOM LENGTH 10 _tag)
set(_dir ${_tmp_root}/cv_unity_scan_${_tag})
file(MAKE_DIRECTORY ${_dir})

set(_failures 0)
# Reads ${text} as a source and compares: every name of ${locals} must be read
# as local, every name of ${exported} as a file-scope name that is not local,
# and no name of ${absent} may be read at all.
function(check case text locals exported absent)
  file(WRITE ${_dir}/${case}.cpp "${text}")
  _cv_unity_scan(${_dir}/${case}.cpp _names _locals _leaks)
  list(TRANSFORM _names REPLACE "=>.*$" "")
  set(_bad "")
  foreach(_n IN LISTS locals)
    if(NOT _n IN_LIST _locals)
      list(APPEND _bad "${_n} not read as local")
    endif()
  endforeach()
  foreach(_n IN LISTS exported)
    if(NOT _n IN_LIST _names)
      list(APPEND _bad "${_n} not read")
    elseif(_n IN_LIST _locals)
      list(APPEND _bad "${_n} read as local")
    endif()
  endforeach()
  foreach(_n IN LISTS absent)
    if(_n IN_LIST _names)
      list(APPEND _bad "${_n} read as a name")
    endif()
  endforeach()
  if(_bad)
    string(REPLACE ";" ", " _bad "${_bad}")
    message(SEND_ERROR "${case}: ${_bad} (names: ${_names}; locals: ${_locals})")
    math(EXPR _f "${_failures} + 1")
    set(_failures ${_f} PARENT_SCOPE)
  endif()
endfunction()

# A brace alone closes the anonymous namespace once the braces before it are
# balanced: the functions after it are the file's exported ones.
check(bare_close [[
namespace {
int HelperCount() { return 1; }
struct Row {
    int n = 0;
};
int Helper()
{
    if (true) {
        return 2;
    }
    return 3;
}
}

int Exported()
{
    return Helper();
}
]] "HelperCount;Row;Helper" "Exported" "")

# The comment form still closes it, and a bare brace that closes a function
# inside the namespace does not.
check(comment_close [[
namespace {
void Local()
{
}
const int kLocal = 1;
}  // namespace

void Exported() {}
]] "Local;kLocal" "Exported" "")

# Braces in literals and comments do not count.
check(literals [[
namespace {
const char* kOpen = "{";
const char kClose = '}';
const char* kQuoted = "\"}\" {";
/* { */
// }
const char* kRaw = "(\\{)";
}

int Exported() { return 0; }
]] "kOpen;kClose;kQuoted;kRaw" "Exported" "")

# Braces that do not balance (here across preprocessor branches) are not
# trusted: the namespace stays open to the end, so its helpers stay local.
check(unbalanced [[
namespace {
#ifdef ONE_WAY
void Local() {
#else
void Local(int) {
#endif
}
}

int AfterUnbalanced() { return 0; }
]] "Local;AfterUnbalanced" "" "")

# An anonymous namespace inside a named one closes at its own depth.
check(nested [[
namespace dao {
namespace {
int Inner() { return 1; }
}
int Outer() { return Inner(); }
}  // namespace dao
]] "Inner" "Outer" "")

# A member defined outside its class is no file-scope name, on one line or
# given a value; neither is an array's bound, nor what braces on the line hold.
check(members_and_bounds [[
struct Result { bool ok; };
void Box::Move(int left, int top) { MoveTwips(*this, left, top); }
int Box::count = 0;
namespace {
constexpr int kRows[kRowCount] = {1, 2};
Result failed() { return Result{false}; }
}
]] "kRows;failed" "" "Move;count;kRowCount")

# A template's arguments name nothing of the line's, even with parentheses
# inside them or nested.
check(template_arguments [[
extern std::function<QString(const QString& typed)> onChoose;
namespace {
std::function<QString()>& Source()
{
    static std::function<QString()> source;
    return source;
}
std::map<QString, std::function<void(int)>> Handlers() { return {}; }
}
]] "Source;Handlers" "onChoose" "QString;function;map")

# The leaks flag: a using-directive or a macro reaches the sources after it.
file(WRITE ${_dir}/leaks.cpp "#include <x.h>\nusing namespace pastclaims;\nint F() { return 0; }\n")
_cv_unity_scan(${_dir}/leaks.cpp _n _l _leaks)
if(NOT _leaks)
  message(SEND_ERROR "leaks: a file-scope using-directive not read as reaching on")
  math(EXPR _failures "${_failures} + 1")
endif()
file(WRITE ${_dir}/no_leaks.cpp "namespace {\nusing Box = frmPatients::Box;\n}\nint F() { return 0; }\n")
_cv_unity_scan(${_dir}/no_leaks.cpp _n _l _leaks)
if(_leaks)
  message(SEND_ERROR "no_leaks: a type alias read as reaching on")
  math(EXPR _failures "${_failures} + 1")
endif()

# The top folders named by includes, and "*" for a path that goes up.
_cv_unity_include_tops("#include \"core/modSql.h\"\n#include <QString>\n#include \"Local.h\"\n#include <cmake/pch.h>\n" _tops)
if(NOT _tops STREQUAL "core;cmake")
  message(SEND_ERROR "include_tops: got '${_tops}'")
  math(EXPR _failures "${_failures} + 1")
endif()
_cv_unity_include_tops("#include \"core/modSql.h\"\n#include \"../claims/x.h\"\n" _tops)
if(NOT _tops STREQUAL "*")
  message(SEND_ERROR "include_tops going up: got '${_tops}'")
  math(EXPR _failures "${_failures} + 1")
endif()

file(REMOVE_RECURSE ${_dir})
if(_failures GREATER 0)
  message(FATAL_ERROR "${_failures} unity scan case(s) failed")
endif()
message(STATUS "unity scan: all cases read as expected")
