// What start-up shows while it works or waits: the splash with its status
// line from the first moment, each long step's text in order, gone once the
// main window shows, and never over a message.
#include "core/StartupSplash.h"
#include "core/modDatabase.h"
#include "shell/Startup.h"
#include "tests/core/StartupFixture.h"
#include "tests/core/dbfile_fixture.h"
#include "platform/db/DbInternal.h"
#include "tests/support/LockWaits.h"
#include "platform/db/ImmediateTrans.h"
#include "tests/support/ScriptedDialogs.h"
#include "tests/support/SetupSkip.h"
#include "tests/support/Waits.h"
#include "tests/support/WindowManagerSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// The status texts in the order the splash showed them, and whether it was on
// the screen when the main window came.
class SplashWatch : public QObject {
public:
    SplashWatch()
    {
        SetStartupStatusWatch([this](const QString& text) {
            texts << text;
            showing.push_back(StartupSplashShowing());
        });
        qApp->installEventFilter(this);
    }
    ~SplashWatch() override { SetStartupStatusWatch({}); }

    QStringList texts;
    std::vector<bool> showing;  // with each text
    int mainWindowShows = 0;
    bool splashOverMainWindow = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("frmCMain")) {
            ++mainWindowShows;
            splashOverMainWindow = splashOverMainWindow || StartupSplashShowing();
        }
        return false;
    }
};

class SplashTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        installTemplate();
        SaveSetting(QStringLiteral("Norv"), QStringLiteral("DB"), QStringLiteral("ROT"), QStringLiteral("X"));
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("cvblank.db")), path(QStringLiteral("medical.mdb"))));
    }
};

// Another workstation holds the file through its long commit (nobody may even
// read it meanwhile): start-up says so until the file is free, and the day's
// first check of the database after it.
TEST_F(SplashTest, AStartThatWaitsForAnotherWorkstationSaysWhatItIsDoingInOrder)
{
    auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    ASSERT_EQ(sqlite3_exec(other->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedLockWaits waits;
    QString shownWhileHeld;
    bool showingWhileHeld = false;
    ClockTimer done;
    done.setInterval(4000);
    QObject::connect(&done, &ClockTimer::timeout, [&] {
        showingWhileHeld = StartupSplashShowing();
        shownWhileHeld = StartupStatusText();
        sqlite3_exec(other->impl()->db, "COMMIT", nullptr, nullptr, nullptr);
        done.setEnabled(false);
    });
    done.setEnabled(true);
    SplashWatch watch;
    ScriptedDialogs dialogs;
    Main();
    other->Close();
    EXPECT_TRUE(exits.empty());
    EXPECT_TRUE(dialogs.asked().empty());
    EXPECT_TRUE(showingWhileHeld);
    EXPECT_EQ(shownWhileHeld.toStdString(), kOtherWorkstationWriting);
    EXPECT_EQ(watch.texts.join(" | ").toStdString(),
              QStringList({StartingProgramText(), QString::fromLatin1(kOpeningDatabase),
                           QString::fromLatin1(kOtherWorkstationWriting), QString::fromLatin1(kOpeningDatabase),
                           QString::fromLatin1(kCheckingDatabase), StartingProgramText()})
                  .join(" | ")
                  .toStdString());
    EXPECT_EQ(watch.mainWindowShows, 1);
    EXPECT_FALSE(watch.splashOverMainWindow);
    EXPECT_FALSE(StartupSplashShowing());
}

// A statement of a start-up step that meets another workstation's lock waits
// inside the database, where no event runs: the wait is painted at once, and
// the step's text is back once events run again.
TEST_F(SplashTest, AWaitInsideAStatementIsShownAtOnceAndEndsWithTheStep)
{
    ASSERT_EQ(OpenDatabaseFile(path(QStringLiteral("medical.mdb"))), kOpenOk);
    auto mine = gOpenedDb;
    auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    dao::BeginTransImmediate(*other);
    other->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (1, 'Ashby')"), dao::dbFailOnError);
    SplashWatch watch;
    const StartupSplash splash;
    ShowStartupStep(QString::fromLatin1(kCheckingDatabase));
    QString shownEarly, shownLate;
    bool showing = false;
    std::unique_ptr<ScriptedLockWaits> waits;
    waits = std::make_unique<ScriptedLockWaits>([&](int) {
        if (waits->waitedMs < 250) {
            shownEarly = StartupStatusText();
        } else if (shownLate.isEmpty()) {
            shownLate = StartupStatusText();
            showing = StartupSplashShowing();
            other->CommitTrans();
        }
    });
    mine->Execute(QStringLiteral("Insert Into patients (PatientID, LName) Values (2, 'Brant')"), dao::dbFailOnError);
    waits.reset();
    EXPECT_EQ(shownEarly.toStdString(), kCheckingDatabase) << "a short wait passes unseen";
    EXPECT_EQ(shownLate.toStdString(), kOtherWorkstationWriting);
    EXPECT_TRUE(showing);
    QCoreApplication::processEvents();
    EXPECT_EQ(StartupStatusText().toStdString(), kCheckingDatabase);
    EXPECT_EQ(watch.texts.join(" | ").toStdString(),
              QStringList({StartingProgramText(), QString::fromLatin1(kCheckingDatabase),
                           QString::fromLatin1(kOtherWorkstationWriting), QString::fromLatin1(kCheckingDatabase)})
                  .join(" | ")
                  .toStdString());
    other->Close();
    mine->Close();
    gOpenedDb.reset();
}

// Every real message box as it comes, answered No where it asks, else OK:
// whether the splash was on the screen with it, and, under a window system,
// the splash window's map state then ("IsUnMapped" when off the screen).
class RealBoxes : public QObject {
public:
    struct Seen {
        QString text;
        bool splashShowing = false;
        QString splashMapState;
    };
    RealBoxes()
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, &RealBoxes::look);
        m_timer.start();
    }
    std::vector<Seen> seen;

private:
    static QString mapStateOfSplash()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            return QString();
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() != QLatin1String("StartupSplash"))
                continue;
            const QString info = WindowManagerSession::tool(
                QStringLiteral("xwininfo"), {QStringLiteral("-id"), QStringLiteral("0x%1").arg(w->winId(), 0, 16)});
            const QRegularExpression state(QStringLiteral("Map State: (\\w+)"));
            return state.match(info).captured(1);
        }
        return QStringLiteral("(no splash)");
    }
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("seen").toBool())
                continue;
            box->setProperty("seen", true);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(box, kGenerousWaitMs));
            seen.push_back({box->text(), StartupSplashShowing(), mapStateOfSplash()});
            QAbstractButton* chosen = nullptr;
            for (QAbstractButton* b : box->buttons())
                if (!chosen || b->property("answer").toInt() == vbNo)
                    chosen = b;
            QMetaObject::invokeMethod(chosen, &QAbstractButton::click, Qt::QueuedConnection);
        }
    }
    QTimer m_timer;
};

// Held past the whole wait: the could-not-open message comes, and the splash
// is off the screen while it is up.
TEST_F(SplashTest, AFileHeldPastTheWaitEndsInAMessageNotUnderTheSplash)
{
    auto other = dao::Database::Open(path(QStringLiteral("medical.mdb")));
    ASSERT_EQ(sqlite3_exec(other->impl()->db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    ScriptedLockWaits waits;
    SplashWatch watch;
    RealBoxes boxes;
    const qint64 start = TickCount();
    Main();
    sqlite3_exec(other->impl()->db, "ROLLBACK", nullptr, nullptr, nullptr);
    other->Close();
    EXPECT_GE(TickCount() - start, qint64(kBusyOpenSeconds) * 1000);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].text.contains(QLatin1String("Another workstation holds the database")))
        << boxes.seen[0].text.toStdString();
    EXPECT_FALSE(boxes.seen[0].splashShowing);
    EXPECT_EQ(exits, std::vector<int>{1});
    EXPECT_EQ(watch.texts.join(" | ").toStdString(),
              QStringList({StartingProgramText(), QString::fromLatin1(kOpeningDatabase),
                           QString::fromLatin1(kOtherWorkstationWriting), QString::fromLatin1(kOpeningDatabase)})
                  .join(" | ")
                  .toStdString());
    EXPECT_EQ(watch.mainWindowShows, 0);
    EXPECT_FALSE(StartupSplashShowing());
}

class SplashFirstRunTest : public StartupTest {
protected:
    void SetUp() override
    {
        StartupTest::SetUp();
        installTemplate();
    }

    // The first run's question about the earlier product's database, in a
    // real box: the splash is off the screen while it is asked, and back for
    // the steps after it.
    void expectTheSplashOffTheScreenWhileAMessageIsUp()
    {
        QDir().mkpath(QFileInfo(earlier).absolutePath());
        ASSERT_TRUE(QFile::copy(path(QStringLiteral("cvblank.db")), earlier));
        SplashWatch watch;
        RealBoxes boxes;
        Main();
        EXPECT_TRUE(exits.empty());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_TRUE(boxes.seen[0].text.startsWith(QLatin1String("First Time Run"))) << boxes.seen[0].text.toStdString();
        EXPECT_FALSE(boxes.seen[0].splashShowing);
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            EXPECT_EQ(boxes.seen[0].splashMapState, QStringLiteral("IsUnMapped"));
        }
        ASSERT_EQ(watch.texts.size(), qsizetype(watch.showing.size()));
        ASSERT_GE(watch.texts.size(), 3);
        EXPECT_EQ(watch.texts.last(), StartingProgramText());
        EXPECT_TRUE(watch.showing.back());
        EXPECT_EQ(watch.mainWindowShows, 1);
        EXPECT_FALSE(watch.splashOverMainWindow);
    }
};

TEST_F(SplashFirstRunTest, AMessageIsNeverUnderTheSplash)
{
    expectTheSplashOffTheScreenWhileAMessageIsUp();
}

TEST_F(SplashFirstRunTest, InsideAWindowManagerAMessageIsNeverUnderTheSplash)
{
    if (!WindowManagerSession::inside())
        GTEST_SKIP() << "runs inside a window manager session";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    expectTheSplashOffTheScreenWhileAMessageIsUp();
}

TEST(SplashUnderWindowManager, AMessageIsNeverUnderTheSplash)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WindowManagerSession session(folder.path());
    if (!session.started())
        SKIP_OR_FAIL_WITHOUT_SETUP(session.skipReason());
    const auto run = session.runInside(QStringLiteral("SplashFirstRunTest.InsideAWindowManagerAMessageIsNeverUnderTheSplash"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

}  // namespace
