#pragma once
// Figures the query planner is given for the indexes whose keys each pick out
// a large share of a table: a practice has a handful of providers, so one
// provider's claims are a fifth of the table, not the few rows the engine
// guesses for a key without figures. With the guess, a month's totals for two
// providers walk every claim of both instead of the month's items by date.
// The blank template carries them and the upgrade adds them where missing;
// figures the engine has measured since are kept.

struct PlannerStatistic {
    const char* table;
    const char* index;
    const char* figures;  // the table's rows, then the rows one key picks out
};

inline constexpr PlannerStatistic kPlannerStatistics[] = {
    {"claims", "claims_DoctorID", "100000 20000"},
};
