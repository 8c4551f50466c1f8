// The import window: its buttons, the open-file request of each, Cancel,
// Esc, and the hotkey that opens it.
#include "core/modHotKeys.h"
#include "exchange/imports/frmUpdate.h"
#include "tests/exchange/ImportFixture.h"

#include <QKeyEvent>
#include <QTest>

class ImportWindowTest : public ImportDbTest {};

TEST_F(ImportWindowTest, ButtonsAndTheirFileRequests)
{
    frmUpdate& w = FormInstance<frmUpdate>();
    EXPECT_EQ(w.Caption(), "Import Patient Demographics");
    EXPECT_EQ(w.lblCount.text(), "...");
    // The first seven buttons stay disabled; the file requests below cover the six that can be
    // clicked.
    for (int i = 0; i <= 6; ++i)
        EXPECT_FALSE(w.cmdBrowse[i].isEnabled()) << i;
    struct Case { int index; QString caption, filter, suffix; };
    const Case cases[] = {
        {7, "Import &Quorrin", "Text Files (*.txt);;All Files (*)", "TXT"},
        {8, "&Import MediTech", "Data Files (*.dat);;All Files (*)", "DAT"},
        {9, "Import &Fenwicke", "Text Files (*.txt);;All Files (*)", "TXT"},
        {10, "Import MediTech BP", "Text Files (*.txt);;All Files (*)", "TXT"},
        {11, "Import Northvalley", "Text Files (*.txt);;All Files (*)", "TXT"},
        {12, "Import Billing/Pat.csv", "Data Files (*.csv);;All Files (*)", "CSV"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w.cmdBrowse[c.index].isEnabled()) << c.index;
        EXPECT_EQ(w.cmdBrowse[c.index].text(), c.caption);
        // The request is built from index and caption alone, so it can be checked without opening
        // a dialog. The title keeps the caption as it is, the & of its access key included.
        const FileDialogRequest r = frmUpdate::BrowseRequest(c.index, w.cmdBrowse[c.index].text());
        EXPECT_EQ(r.title, "Select '" + c.caption + "' File");
        EXPECT_EQ(r.filter, c.filter) << c.index;
        EXPECT_EQ(r.defaultSuffix, c.suffix) << c.index;
    }
}

TEST_F(ImportWindowTest, CancellingTheFileDialogImportsNothingAndShowsNothing)
{
    frmUpdate& w = FormInstance<frmUpdate>();
    for (int index : {7, 8, 9, 10, 11, 12}) {
        // The answer has to be queued before the click, because the click asks for the file and
        // takes the answer before it returns. Six dialogs for six buttons then prove that no
        // message followed a cancelled one.
        dialogs->answerCancel();
        w.cmdBrowse[index].click();
    }
    ASSERT_EQ(dialogs->asked().size(), 6u);
    EXPECT_EQ(dialogs->asked().front().kind, "open");
    EXPECT_EQ(dialogs->asked().front().title, "Select 'Import &Quorrin' File");
    EXPECT_TRUE(errors->reports.empty());
    EXPECT_EQ(count("Select Count(*) From patients"), 0);
}

TEST_F(ImportWindowTest, AChosenFileIsImportedAndTheWindowStaysOpen)
{
    // The name begins at column 21 after 20 blanks, and padding to 51 puts the birth date at
    // column 52. Its 10 characters and 69 blanks reach column 130, so the health number stands at
    // 131 to 140.
    const QString file = importFile("meditech.dat", {(QString(20, ' ') + "SMITH,JOHN").leftJustified(51) +
                                                         "25/12/1960" + QString(69, ' ') + "1234567890"});
    bool wasOpen = false;
    // Stands in for the modal loop and plays the user: choose a file, click, see whether the
    // window is still open, press Esc. It runs inside RunMenuAction, so the local variables it
    // refers to are alive. The cast holds because this menu action opens this window.
    SetModalFormRunner([&](Form& form) {
        auto& w = static_cast<frmUpdate&>(form);
        dialogs->answerText(file);
        w.cmdBrowse[8].click();
        wasOpen = w.isVisible();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&w, &esc);
    });
    RunMenuAction(33, 0);
    EXPECT_TRUE(wasOpen);
    EXPECT_FALSE(IsLoaded<frmUpdate>()) << "Esc unloads the window";
    EXPECT_EQ(dialogs->last().title, "Finished");
    EXPECT_EQ(dialogs->last().text, "Added 1 patients.\r\nDuplicates: 0.");
    EXPECT_EQ(scalar("Select LName From patients").toString(), "Smith");
}

TEST_F(ImportWindowTest, TheHotkeyIgnoresAWindowThatFailsToShow)
{
    // The error is raised where the window would be shown. It must neither leave RunMenuAction nor
    // reach the error dialog.
    SetModalFormRunner([](Form&) { RaiseError(7, QStringLiteral("Out of memory")); });
    EXPECT_NO_THROW(RunMenuAction(33, 0));
    EXPECT_TRUE(errors->reports.empty());
}
