// The office simulation: a fixed list of seeds, each a few weeks of an
// office, and one seed of the environment's choosing for ./dev soak.
#include "tests/simulation/Office.h"

#include <iostream>

namespace {

// How long each fixed seed plays.
constexpr int kDays = 20;

class Simulation : public Office, public ::testing::WithParamInterface<quint64> {};

// A seed that found a fault stays here once the fault is mended, with what it found.
const quint64 kFixedSeeds[] = {
    1, 2, 3, 4, 5,
    1797558319231,  // claim details deleted the only line a premium was priced from: the premium went out at 0.00
    1797558319292,  // a re-submitted claim, left out of its file sent again, paid by the earlier copy's advice
    1797559668115,  // an error report's line for a deleted service took the like item a later line refused by its date
};

TEST_P(Simulation, KeepsWhatTheOfficeReliesOn)
{
    play(GetParam(), kDays);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, Simulation, ::testing::ValuesIn(kFixedSeeds));

// ./dev soak: CV_SIM_SEED names the seed, CV_SIM_DAYS how long it plays.
class Soak : public Office {};

TEST_F(Soak, OneSeed)
{
    if (!qEnvironmentVariableIsSet("CV_SIM_SEED"))
        GTEST_SKIP() << "no seed given (CV_SIM_SEED)";
    const quint64 seed = qEnvironmentVariable("CV_SIM_SEED").toULongLong();
    const int days = qEnvironmentVariableIsSet("CV_SIM_DAYS") ? qEnvironmentVariableIntValue("CV_SIM_DAYS") : kDays;
    m_soaking = true;
    const bool held = play(seed, days);
    // The soak's tally.
    std::cout << "simulation seed " << seed << (held ? " held" : " FAILED") << ": days " << (m_day + (held ? 0 : 1))
              << ", steps " << m_step << std::endl;
}

}  // namespace
