#pragma once
// The bound of a test's wait, in real time, for something sure to come (a
// window placed, a server up, a question asked, bytes through a terminal).
// The wait ends as soon as the thing is there, so the bound costs nothing
// when all is well; it is generous for a machine loaded many times over, and
// only ends a test whose thing never comes.
constexpr int kGenerousWaitMs = 60000;
