#pragma once
// A case that needs what `./dev setup` installs (the X server and window
// manager with their tools, PostgreSQL, lrzsz) skips, saying why, on a machine
// without it. Where CV_REQUIRE_ALL_TESTS is set (CI, which runs the setup
// first), the case can run, so its skip would only hide a fault: it fails
// instead, saying why.
//
// Use in a test body or SetUp, as GTEST_SKIP():
//     SKIP_OR_FAIL_WITHOUT_SETUP(reason);
// Skips for what the setup does not install (the office suite, root or a
// second account, a second file system) stay plain GTEST_SKIP()s.
#include <QString>
#include <gtest/gtest.h>
#include <string>

constexpr const char* kRequireAllTestsVariable = "CV_REQUIRE_ALL_TESTS";

inline bool RequireAllTests()
{
    const QByteArray value = qgetenv(kRequireAllTestsVariable);
    return !value.isEmpty() && value != "0";
}

inline std::string SetupSkipText(const QString& why)
{
    return why.toStdString();
}
inline std::string SetupSkipText(const std::string& why)
{
    return why;
}
inline std::string SetupSkipText(const char* why)
{
    return why;
}

#define SKIP_OR_FAIL_WITHOUT_SETUP(why)                                                                     \
    do {                                                                                                    \
        const std::string cvSetupWhy = SetupSkipText(why);                                                  \
        if (RequireAllTests())                                                                              \
            GTEST_FAIL() << "cannot run, though " << kRequireAllTestsVariable                               \
                         << " is set (./dev setup installs what it needs): " << cvSetupWhy;                 \
        else                                                                                                \
            GTEST_SKIP() << cvSetupWhy;                                                                     \
    } while (false)
