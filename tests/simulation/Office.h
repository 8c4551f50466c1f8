#pragma once
// An office played for days from a seed: each step is what the office does
// at a window (the handlers its clicks and keys run, every box answered
// through the dialogs seam, the time from the clock seam), chosen from the
// weighted table of StepTable.cpp; after every step the invariants of
// Invariants.cpp compare the tables with the ledger. Only the damage a repair
// meets, the ministry's answers and the second desk come from outside.
//
// A failing seed prints itself and its numbered steps; CV_SIM_SEED replays
// one seed (./dev soak --seed N).
#include "tests/officeday/OfficeDayFixture.h"
#include "tests/simulation/Ledger.h"

#include <QStringList>
#include <functional>
#include <random>

class frmClaim;

// The rows of a statement on the office's database, each as its columns' values.
std::vector<QVariantList> Rows(const QString& sql, const QVariantList& values = {});
// The first column of the first row as a whole number: a count.
long CountOf(const QString& sql, const QVariantList& values = {});

class Office : public OfficeDayTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Plays the seed for days; false when an invariant broke (reported).
    bool play(quint64 seed, int days);

    // --- the seed's random choices --------------------------------------------------------
    std::mt19937_64 rng;
    int pick(int n) { return n <= 1 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(rng)); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
    template <typename T>
    const T& any(const std::vector<T>& from) { return from[size_t(pick(int(from.size())))]; }

    // --- the steps (OfficeSteps.cpp) ------------------------------------------------------
    struct Step {
        const char* name;
        int weight;
        void (Office::*run)();
        bool (Office::*possible)() const = nullptr;
    };
    static const std::vector<Step>& Steps();

    void addPatient();
    void correctHealthNumber();
    void swipeCard();
    // The card read at the swipe window, and the button the office takes there.
    void swipeThrough(const QString& health, const QString& version, const QString& first, const QString& last,
                      const QString& sex, const QDate& dob, const QDate& expiry);
    void newClaim();
    void billAppointment();
    void editPendingClaim();
    void deletePendingClaim();
    void claimDetails();
    void prepare();
    void prepareSplitFile();
    void reverseBatch();
    void resendBatch();
    void deleteBatch();
    void resubmit();
    void ministryAnswer();
    void errorReport();
    void answerReadAgain();
    void purge();
    void compact();
    void backup();
    void restore();
    void otherDesk();
    void repair();

    bool hasPatients() const;
    bool hasPending() const;
    bool hasClaims() const;
    bool hasSent() const;
    bool hasBatches() const;
    bool hasUnanswered() const;
    bool hasAnswers() const;
    bool hasBackupToRestore() const;
    // Once a run, in its last week, and only in ./dev soak: every check after
    // it reads the split file's ten thousand claims.
    bool mayPrepareSplitFile() const { return m_soaking && !m_splitPrepared && m_day >= m_days - 7; }
    const BackupMade* restorableBackup() const;

    // --- what the steps share --------------------------------------------------------------
    void setUpOffice();
    void addDoctorThroughWindow(const QStringList& boxes);
    frmClaim& claimWindow();
    // The claim window a handler showed, activated as the desktop does.
    static void activateClaimWindow(frmClaim& f);
    void chooseDoctor(frmClaim& f);
    // Types a claim's lines and saves it, correcting it once where the save refused it.
    void typeAndSaveClaim(frmClaim& f);
    // The typed lines of the claim page, as the five cells show them.
    static std::vector<OfficeLine> shownLines(const frmClaim& f);
    void typeLines(frmClaim& f, int first, int count);
    void typeCode(frmClaim& f, int line, const QString& code);
    // A key on the line's code cell: Insert adds a line above it, Shift+Delete deletes it.
    static void lineKey(frmClaim& f, int line, short key, short shift = 0);
    // Saves the claim page as the office does; the account the status line names, or "".
    QString saveClaim(frmClaim& f, bool* saidNothing);
    // Puts the page's claim right after the save refused it, as the office
    // does: a line the table does not hold goes, a slip is typed again.
    void correctRefusedClaim(frmClaim& f);
    QString choosePendingRow(frmClaim& f);
    // Prepares the doctor's pending claims in the submission window and records the file.
    void prepareFor(const QString& doctor);
    // The submission window on its Existing Batches page, a batch row chosen; 0 when none.
    int chooseBatchRow();
    // Lays a ministry file alone on a new diskette in drive A: and reads it there.
    void readFromDriveA(const QString& name, const QByteArray& bytes);
    // A new seed's answers for boxes the step did not foresee.
    bool answerUnforeseen(const AskedDialog& asked, ScriptedDialogs& d);
    void dump(const QString& when) const;
    static void nameBatches(Sending& s, const PreparedFile& file);
    // A click on the main window's button bar, as the office opens a window.
    void openFromMainWindow(int button)
    {
        window->LocalFocus = true;
        window->Gif_MouseDown(short(button), vbLeftButton, 0, 0, 0);
    }
    // Runs f as the second desk does, on a connection of its own to the office's database.
    void atOtherDesk(const std::function<void()>& f);
    void note(const QString& text) { m_stepNote += (m_stepNote.isEmpty() ? QString() : QStringLiteral("; ")) + text; }

    // --- the invariants (Invariants.cpp) ----------------------------------------------------
    // The tables as the checks compare them before and after a step.
    struct ItemState {
        long claim = 0, item = 0;
        QString acct, batch, code;
        QDate date;
        qint64 feeCents = 0;
        bool feeNull = true;
        int status = -1;
        qint64 paidCents = 0;
        bool paidNull = true;
    };
    std::map<std::pair<long, long>, ItemState> readItems() const;
    // Problems of the state after the step; empty when every invariant holds.
    QStringList checkInvariants();
    void checkFilesPrepared(QStringList& problems);
    void checkBilledOnce(QStringList& problems);
    void checkLists(QStringList& problems);
    void checkAnswer(QStringList& problems);
    void checkNumbers(QStringList& problems);
    void checkSentFees(QStringList& problems);
    void checkSaved(QStringList& problems);

    // --- the run's record --------------------------------------------------------------------
    Ledger ledger;
    quint64 m_seed = 0;
    int m_step = 0;
    int m_day = 0;
    int m_days = 0;                // how many the run plays
    QStringList m_log;             // the numbered steps so far
    QString m_stepNote;            // what the running step did, for its log line
    QString m_stepName;
    QDate m_firstDay;
    std::vector<QString> m_doctors;  // DoctorIDs
    std::vector<QString> m_codes;    // the codes a claim draws from (some not in the table)
    std::vector<QString> m_premiums;
    std::vector<QString> m_diags;

    // The step's facts the checks look at.
    std::map<std::pair<long, long>, ItemState> m_before, m_after;  // the lines before and after the step
    struct SavedClaim {
        QString acct;
        std::vector<OfficeLine> lines;
        QString health, version;  // as the page showed them
    };
    std::optional<SavedClaim> m_saved;       // a save that said nothing, with what it showed
    std::vector<size_t> m_preparedNow;       // ledger.files the step prepared
    std::vector<AnswerLine> m_answerLines;   // the remittance advice the step read
    QString m_answerFile;
    QByteArray m_answerBytes;                // the last advice made, for a reading twice
    QString m_adviceName;
    int m_adviceStep = 0;
    struct ErrorLine {
        QString acct, code, error;
        QDate date;
    };
    std::vector<ErrorLine> m_errorLines;     // the error report the step read
    QStringList m_errorMessages;
    QStringList m_unknownShown, m_paidAgainShown;
    bool m_answerAppliedBefore = false;      // the answer read changes nothing:
    QString m_answerUnread;                  // why, where it was not read before ("is cut short")
    bool m_answerRead = false;
    bool m_restoredNow = false;
    bool m_claimOpen = false;                // the claim window holds a claim being changed
    bool m_atOtherDesk = false;
    bool m_preparing = false;                // a preparation stands between its file and its marks
    bool m_soaking = false;                  // ./dev soak: the rare slow steps play too
    bool m_splitPrepared = false;
};
