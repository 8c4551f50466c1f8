/*
 * Stands in for the user at the printer window. A test queues answers with chained calls, and then
 * the code under test shows the window. The constructor installs a runner for modal forms, which
 * takes one answer from the front of the queue at each showing and clicks the window's own
 * buttons, so the window's real handlers run. The destructor removes the runner and reports
 * answers left over, so the object has to outlive the code that shows the window.
 */
#pragma once
// Answers the backup label printer window (frmBackupDymo) from a script, in
// order: a printer picked by name, OK with nothing picked, or Cancel. Any
// other window shown modally, or one shown with no answer left, fails the test.
#include "core/controls/Form.h"
#include "printing/frmBackupDymo.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <deque>

class BackupPrinterWindow {
public:
    BackupPrinterWindow()
    {
        SetModalFormRunner([this](Form& shown) { answer(shown); });
    }
    ~BackupPrinterWindow()
    {
        SetModalFormRunner(nullptr);
        EXPECT_TRUE(m_script.empty()) << m_script.size() << " answers for the printer window were not used";
    }
    // The installed runner holds a pointer to this object. A copy would not be the one that
    // answers, and its destructor would remove the runner early.
    BackupPrinterWindow(const BackupPrinterWindow&) = delete;
    BackupPrinterWindow& operator=(const BackupPrinterWindow&) = delete;

    BackupPrinterWindow& choose(const QString& printer) { m_script.push_back({Step::Choose, printer}); return *this; }
    BackupPrinterWindow& okWithoutChoice() { m_script.push_back({Step::Ok, QString()}); return *this; }
    BackupPrinterWindow& cancel() { m_script.push_back({Step::Cancel, QString()}); return *this; }

    int shown = 0;
    QStringList offered;   // the list of the last showing

private:
    struct Step {
        enum Kind { Choose, Ok, Cancel } kind;
        QString printer;
    };

    void answer(Form& shown)
    {
        auto* window = dynamic_cast<frmBackupDymo*>(&shown);
        if (!window) {
            ADD_FAILURE() << "unexpected modal window " << shown.Name().toStdString();
            // Hidden so that the failure is reported without leaving the unexpected form standing
            // open.
            shown.Hide();
            return;
        }
        ++this->shown;
        // Emptied on each showing, so the list never mixes the printers of two showings.
        offered.clear();
        for (int i = 0; i < window->List1.count(); ++i)
            offered << window->List1.item(i)->text();
        EXPECT_EQ(window->Label1.text(), QStringLiteral("Please Select your Label Printer"));
        if (m_script.empty()) {
            ADD_FAILURE() << "the printer window was shown with no answer scripted";
            // Cancelling ends the showing even though the script has nothing to say.
            window->cmdCancel.click();
            return;
        }
        // Copied, because the queue entry is gone after the pop.
        const Step step = m_script.front();
        m_script.pop_front();
        // Any selection the window made itself is dropped, so OK without a choice really means
        // that nothing is selected.
        window->List1.clearSelection();
        switch (step.kind) {
        case Step::Choose: {
            const QList<QListWidgetItem*> items = window->List1.findItems(step.printer, Qt::MatchExactly);
            EXPECT_FALSE(items.isEmpty()) << step.printer.toStdString() << " is not offered";
            // If the name is missing, OK is still clicked, with nothing selected, after the
            // failure has been noted.
            if (!items.isEmpty())
                items.first()->setSelected(true);
            window->cmdOK.click();
            break;
        }
        case Step::Ok:
            window->cmdOK.click();
            break;
        case Step::Cancel:
            window->cmdCancel.click();
            break;
        }
    }

    std::deque<Step> m_script;
};
