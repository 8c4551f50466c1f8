// What an office does in a day, and how often: the weighted table the
// simulation draws each step from, and the loop that plays the days.
#include "core/RandomData.h"
#include "tests/simulation/Office.h"

#include <iostream>

// Holds the table of things an office may do and plays a seed's days from it. Each turn, play
// gathers the steps whose condition holds, draws one by weight, runs it between begin, which
// clears what the step before left, and finish, which checks the office and writes the log. The
// first problem ends the run with the whole log, so a seed can be replayed. The draws depend on
// the table's order and weights, so changing a row changes what a seed plays.
const std::vector<Office::Step>& Office::Steps()
{
    // A row without a fourth member has a null condition and is possible at any time.
    static const std::vector<Step> steps = {
        {"AddPatient", 6, &Office::addPatient},
        {"CorrectHealthNumber", 1, &Office::correctHealthNumber, &Office::hasPatients},
        {"SwipeCard", 3, &Office::swipeCard},
        {"NewClaim", 14, &Office::newClaim, &Office::hasPatients},
        {"BillAppointment", 3, &Office::billAppointment, &Office::hasPatients},
        {"EditPendingClaim", 3, &Office::editPendingClaim, &Office::hasPending},
        {"DeletePendingClaim", 1, &Office::deletePendingClaim, &Office::hasPending},
        {"Prepare", 3, &Office::prepare, &Office::hasPending},
        {"PrepareSplitFile", 1, &Office::prepareSplitFile, &Office::mayPrepareSplitFile},
        {"ClaimDetails", 3, &Office::claimDetails, &Office::hasClaims},
        {"ReverseBatch", 1, &Office::reverseBatch, &Office::hasBatches},
        {"ResendBatch", 1, &Office::resendBatch, &Office::hasBatches},
        {"DeleteBatch", 1, &Office::deleteBatch, &Office::hasBatches},
        {"Resubmit", 2, &Office::resubmit, &Office::hasSent},
        {"MinistryAnswer", 3, &Office::ministryAnswer, &Office::hasUnanswered},
        {"ErrorReport", 1, &Office::errorReport, &Office::hasUnanswered},
        {"AnswerReadAgain", 1, &Office::answerReadAgain, &Office::hasAnswers},
        {"Purge", 1, &Office::purge},
        {"Compact", 1, &Office::compact},
        {"Backup", 1, &Office::backup},
        {"Restore", 1, &Office::restore, &Office::hasBackupToRestore},
        {"OtherDesk", 4, &Office::otherDesk},
        {"Repair", 1, &Office::repair},
    };
    return steps;
}

// The claims, items and batches as they stand, for replaying a seed by hand.
void Office::dump(const QString& when) const
{
    // The left join keeps a claim that has no items, shown as one row with its item columns empty.
    std::cout << when.toStdString() << ":\n"
              << table(QStringLiteral("Select C.ClaimID, C.AcctNum, C.BatchID, C.DoctorID, C.PayProg, I.ItemID, I.ServiceCode, "
                                      "I.ServiceDate, I.FeeSubm, I.FeePaid, I.Status, I.Errors From claims C Left Join "
                                      "items I On C.ClaimID = I.ClaimID Order By C.ClaimID, I.ItemID"))
                     .join(QLatin1Char('\n'))
                     .toStdString()
              << "\n" << table(QStringLiteral("Select * From batches")).join(QLatin1Char('\n')).toStdString() << std::endl;
}

bool Office::play(quint64 seed, int days)
{
    m_seed = seed;
    m_days = days;
    // Both random sources take the seed; with either left out, a replay would part from the first
    // run.
    rng.seed(seed);
    SeedRandom(seed);
    m_firstDay = QDate(2025, 1, 6);
    clock().setNow(QDateTime(m_firstDay, QTime(8, 30)));
    load();
    const auto report = [&](const QStringList& problems) {
        if (qEnvironmentVariableIsSet("CV_SIM_DUMP"))
            dump(QStringLiteral("after step %1").arg(m_step));
        // A failure added this way doesn't leave the function, so play itself returns false once
        // the report is made.
        ADD_FAILURE() << "seed " << seed << " broke at step " << m_step << ":\n  "
                      << problems.join(QStringLiteral("\n  ")).toStdString() << "\nThe steps (replay: ./dev soak --seed "
                      << seed << "):\n" << m_log.join(QLatin1Char('\n')).toStdString();
    };
    const auto finish = [&](const QString& name) {
        QStringList problems = checkInvariants();
        for (const ErrorReport& e : errors.reports)
            problems << QStringLiteral("an error was reported: ") + e.message + QStringLiteral(" (") + e.details + QLatin1Char(')');
        // Cleared once copied into the problems, so that the next step answers only for its own
        // errors.
        errors.clear();
        if (::testing::Test::HasFailure())
            problems << QStringLiteral("a check of the test itself failed (above)");
        // Logged before the problems are reported, so the broken step is the last line of the
        // report.
        m_log << QStringLiteral("#%1 day %2 %3 %4: %5")
                     .arg(m_step)
                     .arg(m_day + 1)
                     .arg(Now().toString(QStringLiteral("HH:mm")), name, m_stepNote);
        if (qEnvironmentVariableIsSet("CV_SIM_VERBOSE"))
            std::cout << m_log.last().toStdString() << std::endl;
        if (!problems.isEmpty()) {
            report(problems);
            return false;
        }
        return true;
    };
    const auto begin = [&] {
        m_stepNote.clear();
        // Nothing changes the tables between one step's checks and the next step.
        m_before = std::move(m_after);
        m_saved.reset();
        // These lists and flags tell of one step only; left standing, they would excuse or accuse
        // the next.
        m_preparedNow.clear();
        m_answerLines.clear();
        m_unknownShown.clear();
        m_paidAgainShown.clear();
        m_errorLines.clear();
        m_errorMessages.clear();
        m_answerAppliedBefore = m_answerRead = m_restoredNow = false;
        m_answerUnread.clear();
        ledger.changedByOffice.clear();
        ledger.rewritten.clear();
        ledger.repriced.clear();
    };
    begin();
    setUpOffice();
    if (!finish(QStringLiteral("SetUpOffice")))
        return false;
    const std::vector<Step>& steps = Steps();
    // The day is a member because it outlives the loop: it equals days after a full run, and stays
    // at the broken day's index, counted from 0, after a failure.
    for (m_day = 0; m_day < days; ++m_day) {
        clock().setNow(QDateTime(m_firstDay.addDays(m_day), QTime(8, 45)));
        const int today = 4 + pick(12);
        for (int k = 0; k < today; ++k) {
            // The conditions are asked anew before every draw, since the step before may have
            // changed what is possible. The rows without a condition keep this list from being
            // empty and the total above zero.
            std::vector<const Step*> possible;
            int total = 0;
            for (const Step& s : steps)
                if (!s.possible || (this->*s.possible)()) {
                    possible.push_back(&s);
                    total += s.weight;
                }
            // With only the unconditional rows possible the total is 17; a draw of 7 passes
            // AddPatient (7 - 6 = 1) and falls to SwipeCard, as 1 is below 3.
            int draw = pick(total);
            const Step* chosen = possible.front();
            for (const Step* s : possible) {
                if (draw < s->weight) {
                    chosen = s;
                    break;
                }
                draw -= s->weight;
            }
            ++m_step;
            // The number is raised first, so it matches the one a failure names.
            if (qEnvironmentVariableIntValue("CV_SIM_DUMP") == m_step)
                dump(QStringLiteral("before step %1").arg(m_step));
            begin();
            clock().advance(60000LL * (1 + pick(25)));
            (this->*chosen->run)();
            if (!finish(QString::fromLatin1(chosen->name)))
                return false;
        }
    }
    return true;
}
