/*
 * Shows one enrolment report as scrollable fixed-pitch text and sends the same text to the
 * printer. ProcessFile unpacks the archive, picks a renderer by the report's name and hands the
 * result to SetDisplayText, which keeps it in m_text, sizes the label and sets the ranges of the
 * bars. The bars then move the label behind its frame, while the Print button passes m_text to
 * PrintXML. An error raised while rendering leaves the previous text and the archive as they were.
 */
#include "reconciliation/frmEnrolSumm.h"

#include "core/WindowLook.h"
#include "core/controls/Twips.h"
#include "core/controls/VbColor.h"
#include "printing/PrintHelpers.h"
#include "printing/modPrint.h"
#include "reconciliation/EnrolmentReports.h"
#include "reconciliation/ReceiveHelpers.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int kWidth = 10395, kHeight = 8265;
constexpr int kViewLeft = 120, kViewTop = 600, kViewWidth = 9735, kViewHeight = 6855;
constexpr int kSurfaceWidth = 10005, kSurfaceHeight = 40005;
constexpr int kScrollStep = 200;  // twips the text moves for one step of a bar

// Steps of the bar that bring the far edge of a surface into the view.
int stepsToEnd(int surfacePx, int viewPx)
{
    // Rounded up so that the last step reaches the end: an overrun of 1500 twips gives (1500 +
    // 199) / 200 = 8 steps, or 1600 twips, where plain division would stop at 1400. A surface that
    // fits gives 0 steps.
    const int overTwips = PixelsToTwips(std::max(0, surfacePx - viewPx));
    return (overTwips + kScrollStep - 1) / kScrollStep;
}

// A step that fails is passed over and the print goes on.
template <class Step>
void tryStep(Step step)
{
    try {
        step();
    } catch (...) {
    }
}

}  // namespace

frmEnrolSumm::frmEnrolSumm(QWidget* parent) : Form(parent)
{
    setObjectName(QStringLiteral("frmEnrolSumm"));
    SetBorderStyle(vbBSNone);
    DrawTitleBand(this, QStringLiteral("Patient Enrollment"));
    Move(0, 0, kWidth, kHeight);
    Picture1.setObjectName(QStringLiteral("Picture1"));
    Display.setObjectName(QStringLiteral("Display"));
    HScroll1.setObjectName(QStringLiteral("HScroll1"));
    VScroll1.setObjectName(QStringLiteral("VScroll1"));
    cmdPrint.setObjectName(QStringLiteral("cmdPrint"));
    cmdClose.setObjectName(QStringLiteral("cmdClose"));
    MoveTwips(Picture1, kViewLeft, kViewTop, kViewWidth, kViewHeight);
    MoveTwips(Display, 0, 0, kSurfaceWidth, kSurfaceHeight);
    MoveTwips(HScroll1, kViewLeft, 7440, kViewWidth, 255);
    MoveTwips(VScroll1, 9840, kViewTop, 255, kViewHeight);
    MoveTwips(cmdPrint, 7560, 7800, 1215, 375);
    MoveTwips(cmdClose, 8880, 7800, 1215, 375);
    Picture1.setAutoFillBackground(true);
    Display.setAutoFillBackground(true);
    Display.setTextFormat(Qt::PlainText);
    Display.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Display.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPointSizeF(8.25);
    Display.setFont(courier);
    HScroll1.setRange(0, 0);
    VScroll1.setRange(0, 0);
    for (QPushButton* b : {&cmdPrint, &cmdClose})
        b->setAutoDefault(false);
    SetCancelButton(&cmdClose);
    connect(&cmdPrint, &QPushButton::clicked, this, &frmEnrolSumm::cmdPrint_Click);
    connect(&cmdClose, &QPushButton::clicked, this, &frmEnrolSumm::cmdClose_Click);
    connect(&HScroll1, &QScrollBar::valueChanged, this, &frmEnrolSumm::HScroll1_Change);
    connect(&VScroll1, &QScrollBar::valueChanged, this, &frmEnrolSumm::VScroll1_Change);
}

void frmEnrolSumm::Form_Load()
{
    QPalette palette = Picture1.palette();
    palette.setColor(QPalette::Window, VbColorToQColor(gFieldColor));
    Picture1.setPalette(palette);
    Display.setPalette(palette);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centres the window on the screen, counting from the screen's own origin because that
        // need not be 0, 0.
        Move(PixelsToTwips(area.x()) + (PixelsToTwips(area.width()) - Width()) / 2,
             PixelsToTwips(area.y()) + (PixelsToTwips(area.height()) - Height()) / 2);
    }
}

void frmEnrolSumm::SetDisplayText(const QString& text)
{
    // m_text keeps the CR LF line ends because PrintXML splits on them; the label gets a copy with
    // plain LF.
    m_text = text;
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Display.setText(shown);
    // The surface grows with the text, so that the bars reach every line.
    const QSize needed = Display.sizeHint();
    Display.resize(std::max(TwipsToPixels(kSurfaceWidth), needed.width()), std::max(TwipsToPixels(kSurfaceHeight), needed.height()));
    // The ranges come from the size the text needs, not from the label's larger minimum size, so
    // the bars stop at the end of a short report.
    HScroll1.setRange(0, stepsToEnd(needed.width(), Picture1.width()));
    VScroll1.setRange(0, stepsToEnd(needed.height(), Picture1.height()));
    HScroll1.setValue(0);
    VScroll1.setValue(0);
    // A bar already at 0 sends no valueChanged, so the label is put back by hand.
    Display.move(0, 0);
}

void frmEnrolSumm::ProcessFile(const QString& fileName)
{
    const QString folder = DownloadFolder();
    const QString archivePath = PathNoCase(folder, fileName);
    const QString reportName = ReportNameOf(fileName);
    const UnzipResult unzipped = UnzipReport(archivePath, folder, reportName);
    if (!unzipped.ok) {
        SetDisplayText(unzipped.text);
        return;
    }
    const QString reportFile = folder + reportName;
    QString text;
    // The match is case-sensitive and OU is tried first, so a name holding both marks is rendered
    // as outside use.
    if (reportName.contains(QLatin1String("OU"))) {
        text = RenderOutsideUse(reportFile);
    } else if (reportName.contains(QLatin1String("ES"))) {
        text = RenderEnrolmentSummary(reportFile);
    } else {
        // No report was shown, so the return comes before the archive is deleted.
        SetDisplayText(QStringLiteral("Corvantile does not Recognize this File Format."));
        return;
    }
    SetDisplayText(text);
    if (archivePath.endsWith(QLatin1String(".ZIP"), Qt::CaseInsensitive))
        QFile::remove(archivePath);
}

void frmEnrolSumm::PrintXML(const QString& text)
{
    // Each stage has its own tryStep, so a failure in one, such as the print settings, does not
    // keep the rows or EndPrint from being tried.
    tryStep([] {
        PrnDC = PrinterSetupDC;
        PrnPageNumbers = true;
        PrnHeaderOnEachPage = false;
    });
    tryStep([] {
        BeginPrint(QString());
        SetPrintDocumentTitle(QStringLiteral("Patient Enrollment"));
    });
    tryStep([] { ApplyPrintSettings(); });
    tryStep([] {
        ClearColumns();
        AddColumn(QString(), 1000, 0);
    });
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (QString line : lines) {
        // A TAB would end the one cell and drop the rest of the line.
        line.replace(QLatin1Char('\t'), QLatin1Char(' '));
        tryStep([&line] { PrintRow(line.isEmpty() ? QStringLiteral(" ") : line); });
    }
    tryStep([] { EndPrint(); });
}

void frmEnrolSumm::cmdPrint_Click()
{
    PrintXML(m_text);
}

void frmEnrolSumm::cmdClose_Click()
{
    Unload();
}

void frmEnrolSumm::HScroll1_Change(int value)
{
    // A bar value of 3 puts the label 600 twips to the left of the frame's edge; its vertical
    // place is kept.
    Display.move(-TwipsToPixels(double(kScrollStep) * value), Display.y());
}

void frmEnrolSumm::VScroll1_Change(int value)
{
    Display.move(Display.x(), -TwipsToPixels(double(kScrollStep) * value));
}
