#pragma once
// The swipe window: collects what the card reader types into txtSwipe, reads
// the card (ProcessSwipe), shows it and whether its patient is stored, and
// hands the card on with one button. Loaded on its first opening and
// afterwards only hidden; every button leads back to the empty window.
//
// Claim entry and the appointment details take over the card through the
// hooks below; until they set them, their buttons stay hidden.
#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "patients/swipe/SwipeCard.h"
#include "platform/Clock.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <functional>

class frmSwipe : public Form {
    Q_OBJECT
public:
    explicit frmSwipe(QWidget* parent = nullptr);
    ~frmSwipe() override;

    // Claim entry shown for the card: the patient found by identifier when
    // card.PatientID is set, else the header's patient boxes filled from it.
    static std::function<void(const SwipedCard& card)> onOpenClaimForCard;
    // A new appointment for now in the appointment details dialog.
    static std::function<void(const SwipedCard& card)> onOpenAppointmentForCard;

    // The window's heights (twips) without and with the document print row.
    static constexpr int kNormalHeight = 5000;
    static constexpr int kPrintRowHeight = 5655;

    // The card read last.
    SwipedCard card;
    // The card picture shown (250, 251 or 252).
    int iCardPicture = 0;

    // --- controls ---------------------------------------------------------------------------
    QFrame Shape1{this};
    QFrame fraOHIPCard{this};
    QLabel lblBorder0{&fraOHIPCard};
    QLabel imgHealthCard{&fraOHIPCard};
    QLabel lblName{QStringLiteral("Name"), &fraOHIPCard};
    QLabel lblDOB{QStringLiteral("Date of Birth"), &fraOHIPCard};
    QLabel lblAge{&fraOHIPCard};
    QLabel lblSex{QStringLiteral("Sex"), &fraOHIPCard};
    QLabel lblHealthNum{QStringLiteral("Health Card Number"), &fraOHIPCard};
    QLabel lblVersion{QStringLiteral("Version"), &fraOHIPCard};
    QLabel lblIssueDate{QStringLiteral("Issue Date"), &fraOHIPCard};
    QLabel lblExpiryDate{QStringLiteral("Expiry Date"), &fraOHIPCard};
    QLineEdit txtName{&fraOHIPCard};
    QLineEdit txtDOB{&fraOHIPCard};
    QLineEdit txtSex{&fraOHIPCard};
    QLineEdit txtHealthNum{&fraOHIPCard};
    QLineEdit txtVersion{&fraOHIPCard};
    QLineEdit txtIssueDate{&fraOHIPCard};
    QLineEdit txtExpiryDate{&fraOHIPCard};
    QFrame fraWrongCard{this};
    QLabel lblBorder1{&fraWrongCard};
    QLabel lblNotOHIP{QStringLiteral("Not an OHIP Card"), &fraWrongCard};
    QLineEdit txtSwipe{this};
    QPushButton cmdAddSave{QStringLiteral("&Save && Add Claim"), this};
    QPushButton cmdShowPatient{QStringLiteral("&Show Patient"), this};
    QPushButton cmdAddPatient{QStringLiteral("Save &Patient"), this};
    QPushButton cmdAddClaim{QStringLiteral("Add Clai&m"), this};
    QPushButton cmdAddAppt{QStringLiteral("Add &Appt."), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};
    QFrame Line1{this};
    QFrame Line2{this};
    QLabel lblExisting{this};
    QLabel lblApp{this};
    QPushButton cmdPLPrint{QStringLiteral("&PL Print"), this};
    CoolBox txtDoc{this, QStringLiteral("txtDoc")};
    QPushButton cmdDocMenu{this};
    CoolBox txtPrinter{this, QStringLiteral("txtPrinter")};
    QPushButton cmdPrinterMenu{this};
    ClockTimer Timer1{this};

    // --- public procedures ---------------------------------------------------------------------
    // Reads one card text and shows the outcome.
    void ProcessSwipe(const QString& text);
    // Back to the empty window: no card, only Close and the swipe box.
    void ResetSwipeWindow();
    // The window shown with "%" typed into the swipe box.
    void StartWithPercent();
    // The folder the document dialog starts in.
    static QString DocumentFolder();

    // --- event handlers --------------------------------------------------------------------------
    void cmdAddSave_Click();
    void cmdAddPatient_Click();
    void cmdShowPatient_Click();
    void cmdAddClaim_Click();
    void cmdAddAppt_Click();
    void cmdClose_Click();
    void cmdPLPrint_Click();
    void cmdDocMenu_Click();
    void cmdPrinterMenu_Click();
    void txtDoc_Change();
    void txtDOB_Change();
    void txtSwipe_KeyPress(short& KeyAscii);
    void Timer1_Timer();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void FillPatientFormFromCard();
    void ShowCard();
    void ShowPrintRow();
    void SetCardButtons(bool stored);
    QList<QWidget*> PrintRow();
    QList<QWidget*> CardBoxes();
};

// The card picture (250 no expiry, 251 photo card, 252 expired), 160 x 100 pixels.
QPixmap HealthCardPicture(int picture);
