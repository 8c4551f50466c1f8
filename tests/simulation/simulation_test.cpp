// The office simulation: a fixed list of seeds, each a few weeks of an
// office, and one seed of the environment's choosing for ./dev soak.
#include "tests/simulation/Office.h"

#include <iostream>

namespace {

// How long a plain seed plays, and a seed of the soak unless told: the
// fixed list as a whole stays within a minute on a busy machine.
constexpr int kDays = 20;
constexpr int kPlainDays = 10;

struct FixedSeed {
    quint64 seed;
    int days;  // as far as its fault lay
};

class Simulation : public Office, public ::testing::WithParamInterface<FixedSeed> {};

// A seed that found a fault stays here once the fault is mended, with what it
// found. A step added to the table since plays a seed's days otherwise, so an
// older seed keeps its line for what it found then and stays as a plain seed.
const FixedSeed kFixedSeeds[] = {
    {1, kPlainDays}, {2, kPlainDays}, {3, kPlainDays}, {4, kPlainDays}, {5, kPlainDays},
    // A deleted or purged claim's number was given to the next claim.
    {1797560843001, 3},
    // A repair lost a claim's lines and left it in no list, not named to the office.
    {1797560867007, 5},
    // Claim details took a payment on a claim not yet sent and closed its line.
    {1797560722002, 5},
    // Resubmit several put a Direct claim in a ministry batch that does not bill it.
    {1797560759038, 6},
    // A payment for a paid service whose fee the office had changed was listed as unknown.
    {1797559516001, 7},
    // Two rejected lines for two like services marked one item twice.
    {1797560011004, 7},
    // A payment went to the refused one of two like services, the unpaid one left unmatched.
    {1797559468015, 8},
    // A batch with paid claims was reversed, its paid lines pending and billed again.
    {1797560905005, 9},
    // A payment for a service the office had closed matched nothing and was not listed.
    {1797559436007, 13},
    // Claim details deleted the only line a premium was priced from: the premium went out at 0.00.
    {1797558319231, 6},
    // A re-submitted claim, left out of its file sent again, was paid by the earlier copy's advice.
    {1797558319292, 13},
    // An error report's line for a deleted service took the like item a later line refused by its date.
    {1797559668115, 14},
    // A reversed batch's identifier was given to a batch of another file, which the advice of the first then named.
    {1797563987149, 7},
    // The check took the modifier a preparation applied after a save at the other desk for a save not kept.
    {1797569870177, 20},
};

TEST_P(Simulation, KeepsWhatTheOfficeReliesOn)
{
    play(GetParam().seed, GetParam().days);
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, Simulation, ::testing::ValuesIn(kFixedSeeds),
                         [](const ::testing::TestParamInfo<FixedSeed>& info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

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
