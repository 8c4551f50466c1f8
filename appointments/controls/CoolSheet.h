#pragma once
// CoolSheet: one provider's appointments of one day, as coloured boxes on a
// time sheet from midnight to midnight (gSlotsPerHour rows an hour, each
// gSlotHeight twips high, y = 0 at midnight), laid side by side where their
// times overlap, over the bands of the provider's day template.
//
//     sheet.SetDoctorID("12");
//     sheet.SetsDate(FormatShortDate(day));
//     sheet.LoadDay();            // or LoadDay(appID) to focus that appointment
//
// The host sets the grid globals and calls LoadSlotTypes before the first
// load. Geometry is twips; times are minutes after midnight.
#include "appointments/controls/SheetDrawing.h"
#include "appointments/controls/SheetChanges.h"
#include "appointments/controls/SheetLayout.h"

#include <QDate>
#include <QRect>
#include <QString>
#include <QVariantList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;
class QPaintEvent;
class SheetEditBox;
class QLabel;
class QResizeEvent;
namespace dao {
class Recordset;
}

class CoolSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr long kMaxApps = 300;
    static constexpr long kMaxTemplates = 50;

    explicit CoolSheet(QWidget* parent = nullptr, const QString& name = QString());
    ~CoolSheet() override;

    // The appointments a day shows: the tables after "From" (the
    // appointments' columns first, read by position), the "Where" condition
    // with "?" for values, and the values.
    struct DaySelection {
        QString tables;
        QString condition;
        QVariantList values;
    };

    // --- properties: stored only; the host calls LoadDay afterwards ---------
    QString DoctorID() const { return m_doctorID; }
    void SetDoctorID(const QString& New_DoctorID);
    // The day as date text in the short date form.
    QString sDate() const { return m_sDate; }
    void SetsDate(const QString& New_sDate);
    // Shows wherever no template band is painted.
    long BackColor() const { return m_backColor; }
    void SetBackColor(long New_BackColor);

    // --- methods ---------------------------------------------------------------
    // Reads the day of DoctorID and sDate, lays it out and repaints.
    // lGotoAppID names the appointment to focus afterwards; 0 keeps the one
    // focused now, a negative value focuses nothing new.
    void LoadDay(long lGotoAppID = 0);
    // The row cursor on lFocusRow in the focus colour; no box stays focused.
    void FocusShow();
    // Takes the focus mark away: the focused box, or else the row cursor.
    void FocusHide();
    // Repaints the row cursor's bar in the drawing colour.
    void FocusDraw();
    // Deletes a stored appointment after the question, unless the
    // requisition program made it; reloads after a deletion.
    void DeleteApp(long lAppID);
    // Shows the details dialog of a stored appointment; reloads the day
    // after an edit and raises AppChanged when its provider or day changed.
    void AppProperties(long lAppID);

    // --- the sheet's own procedures, shared by its editing and saving ---------
    // Drops the new, never-saved appointment an edit added as the last box.
    void DropLastApp();
    // Counts the appointments of the condition (a "Where" text with "?" for
    // values) into lCountedApps. A lock held by another workstation costs
    // one wait of two seconds with the hourglass; false on any failure,
    // never a message.
    bool CountAppointments(const QString& condition, const QVariantList& values,
                           const QString& tables = QStringLiteral("appointments"));
    // Runs one action statement all or nothing. False for a duplicate key
    // (the caller takes a new key), silently; false after one message box
    // for any other failure.
    bool ExecuteSheetSql(const QString& sql, const QVariantList& values = {});

    // --- changes of an appointment, called by the sheet's input and editing ---
    // Stores box iApp: a new row (after the same-day question when it has a
    // patient) or its patient, name, phone and notes; then its placer and a
    // reload. Three attempts; nothing stays on a failure.
    void SaveApp(int iApp);
    // A key on the focused box iApp, or during an edit: moves and length
    // changes of one slot (stored, then reloaded), Delete, or the events.
    void AppKeyDown(int iApp, short& KeyCode, short& Shift);
    // A press in the bottom-right corner of box iApp (X, Y in twips) starts
    // dragging its length: the drag globals and lblDragSize are set.
    void StartResize(int iApp, float X, float Y);
    // The length drag dropped at Y (twips): the box ends at the bottom of
    // the row under Y; stored and reloaded unless nothing changes.
    void FinishResize(float Y);
    // The key-down rule of the notes and phone edit boxes: keys go on to
    // the host as KeyDown, except Left and Right during an edit.
    void EditBoxKeyDown(short& KeyCode, short& Shift);
    // Takes the length drag's frame off the sheet.
    void HideSizeFrame();

    // --- geometry --------------------------------------------------------------
    long ScaleWidth() const;
    // Width left to patient boxes: the scale width less the right gap.
    long AreaWidth() const { return ScaleWidth() - lRightGap; }
    // In pixels: the row cursor's bar and the box of item i.
    QRect FocusBarRect() const;
    // The length drag's frame while it is shown.
    QRect SizeFrameRect() const;
    QRect AppRect(long i) const;

    // --- state, read by the sheet's painting and input ---------------------------
    long lRightGap = 0;     // twips kept free at the right of the boxes
    bool bEditing = false;
    bool bRowCursor = false;  // the row cursor is drawn on lFocusRow
    long lFocusRow = 0;       // slot row from midnight
    int iFocusApp = 0;        // focused box in Apps; 0: the row cursor stands for the focus
    // The row a press or a key took the focus to on the focused box, which
    // keeps lFocusRow on its first row: a box typed there starts on it.
    long lPointedRow = 0;
    long lEditApp = 0;
    bool bHasFocus = false;
    long lEditAppID = 0;      // of the box being edited, or the AppID a save took
    int iSavedApp = 0;        // the box the last save handled
    bool bSizeFrameShown = false;  // the length drag's frame is on the sheet
    long lSizeFrameMinute = 0;     // the row start where it is drawn
    QLabel* lblDragSize = nullptr;  // dragged while a length is dragged; Tag "!"
    bool bLoaded = false;     // nothing is painted before the first load
    long lForeColor = 0;      // the drawing colour of the row cursor
    long lCountedApps = 0;    // what the last successful count gave

    long lTemplateCount = 0;
    std::array<TemplateRow, kMaxTemplates + 1> Templates{};
    long lAppCount = 0;
    std::array<AppItem, kMaxApps + 1> Apps{};  // 1 to lAppCount; element 0 unused

    // --- painting and the keyboard focus ------------------------------------------
public:
    // Paints the whole sheet again; a sheet never loaded paints nothing.
    void Refresh();
    // The sheet as it stands, as far as it meets the pixel rectangle clip:
    // template bands, row lines, the boxes in table order (later ones cover
    // earlier ones), the row cursor.
    void Paint(SheetCanvas& canvas, const QRect& clip) const;
    // Box iApp in the state it is in: the select colour while it is focused
    // and the sheet holds the keyboard focus, else its own (the field colour for 0).
    void DrawApp(SheetCanvas& canvas, long iApp) const;
    // Has the sheet draw box iApp again, and nothing else.
    void DrawApp(long iApp);
    void DrawBox(SheetCanvas& canvas, long iApp, long lColor) const;
    // Writes sText into the pixel rectangle with word wrap; sets lTextHeight.
    void TextOutCR(SheetCanvas& hDC, long X, long xs, long Y, long ys, const QString& sText);
    // Where box iApp's texts are drawn, for the in-place editor.
    BoxTextLayout AppTextLayout(long iApp) const;
    // Texts are measured in the sheet's font unless a test sets its own.
    const TextMeasure& TextMeasurer() const { return *m_measure; }
    void SetTextMeasure(std::shared_ptr<const TextMeasure> measure);

    // The focus row, for the sheet the focus moves to.
    long GetFocus() const { return lFocusRow; }
    // Takes the keyboard focus onto row iNewFocus: the first box there coming
    // from the left, the last coming from the right (bBackwards), else the
    // row cursor, without scrolling to it.
    void SetFocus2(long iNewFocus, bool bBackwards);
    // Focuses the first box (the last when bBackwards) covering lFocusRow,
    // with its left (or, bRightEdge, right) edge at lEdgeX unless that is 0;
    // else the row cursor, scrolled into view when bScroll.
    void FocusRow(bool bScroll, bool bBackwards, long lEdgeX, bool bRightEdge);
    // Box iApp becomes the focused box and is scrolled into view; the caller
    // takes the focus mark away first.
    void FocusApp(long iApp);
    void ScrollRowIntoView();
    // Asks the host to scroll to hour NewValue and lets it do so before going on.
    void RaiseScrollTo(long NewValue);

    long lDragX = 0;  // twips; the press point a move drag may start from
    long lDragY = 0;
    long lTextHeight = 0;  // pixels, set by TextOutCR

Q_SIGNALS:
    // (KeyDown, KeyDownApp and AppChanged stand with the sheet's changes.)
    void KeyPress(short& KeyAscii);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseDownApp(long& AppID, short& Button, short& Shift, float& X, float& Y);
    // Scroll so that hour NewValue is the first one in view.
    void ScrollTo(long& NewValue);
    void StartDrag(float& X, float& Y);

protected:
    void paintEvent(QPaintEvent* event) override;
    // The focus draws only what it changes, not the whole sheet.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void InitPainting();
    // Enter and exit follow the focus into and out of the sheet with its own
    // edit boxes, not between them.
    void OnFocusChanged(QWidget* old, QWidget* now);
    void EnterFocus();
    void ExitFocus();
    // The row a minute lies in, rounded.
    long RowOf(long minute) const;

    struct ScopedConnection {
        QMetaObject::Connection connection;
        ~ScopedConnection() { QObject::disconnect(connection); }
    };
    std::shared_ptr<const TextMeasure> m_measure;
    bool m_placingFocus = false;  // SetFocus2 is taking the focus onto its row
    // Dropped before the widget part goes, which may still move the focus.
    ScopedConnection m_focusTracking;
    // --- end of painting and the keyboard focus -----------------------------------

    // --- the keyboard and the mouse ------------------------------------------------
public:
    // The sheet's own key and mouse events, as the widget's events call them:
    // keys on a focused box go to AppKeyDown; a character typed adds a box
    // and opens its edit; a press focuses a box, starts a length drag in its
    // corner or notes where a move drag may start.
    void UserControl_KeyDown(short& KeyCode, short& Shift);
    void UserControl_KeyPress(short& KeyAscii);
    void UserControl_MouseDown(short Button, short Shift, float X, float Y);
    void UserControl_MouseMove(short Button, short Shift, float X, float Y);
    void UserControl_MouseUp(short Button, short Shift, float X, float Y);
    void MoveRowUp();
    void MoveRowDown();
    void FocusLeftBox();
    void FocusRightBox();
    // Appends an unsaved box of slot type iSlotType on the focus row and
    // focuses it; false, after a short message, when the day is full.
    bool AddNewBox(long iSlotType);

    // --- in-place editing ---------------------------------------------------------------
    // Opens the edit on box Index for the key typed on it.
    void SendKeyPress(int Index, short KeyAscii);
    // The edit boxes over box iApp with its values; gives none the focus.
    void EditingStart(long iApp);
    // Hides and empties the edit boxes; a new box goes.
    void EditingCancel();
    // Writes what changed into the box and saves it; all empty cancels.
    virtual void EditingFinish();
    // Fills the name and phone boxes from the patient of the typed number.
    bool LookupByPatientID();
    // Books the edited box for a patient found by the typed name (or a new
    // one), then opens its details.
    virtual void LookupByName();
    bool PhoneColumnShown() const;

    SheetEditBox* txtEditPatientID = nullptr;
    SheetEditBox* txtEditPatientName = nullptr;
    SheetEditBox* txtEditPatientPhone = nullptr;
    SheetEditBox* txtEditNotes = nullptr;
    bool bNewPatient = false;

    // --- dragging ------------------------------------------------------------------------
    // A drag over the sheet: State 0 enter, 1 leave, 2 over; only a length
    // drag (Source Tag "!") shows its frame.
    void UserControl_DragOver(QWidget* Source, float X, float Y, short State);
    // The drop of a move or a length drag at X, Y (twips).
    virtual void UserControl_DragDrop(QWidget* Source, float X, float Y);
    void TrackSizeDrag(float Y, short State);
    void ShowSizeFrame(long lMinute);
    // The host's sheets a drag begun here may end on (this sheet alone
    // without a host), and its reload of the sheet a move came from.
    inline static std::function<std::vector<CoolSheet*>()> onDragTargets;
    inline static std::function<void(bool doctorChanged, bool dayChanged)> onReloadDragSource;

    // The book's details of an appointment, opened after a booking by name.
    inline static std::function<void(long AppID)> onAppDetailsShow;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InitEditing();
    // An edit box's KeyDown and KeyPress; false when the key is used up.
    bool EditBoxKey(SheetEditBox* box, QKeyEvent* event);
    void EditBoxKeyPress(SheetEditBox* box, short& KeyAscii);
    void txtEditNotes_Change();
    void txtEditPatientPhone_LostFocus();
    void HideEditBoxes();

public:
Q_SIGNALS:
    // A property written, by its name ("DoctorID", "sDate").
    void PropertyChanged(const QString& name);
    // A key the sheet does not use: Left at the sheet's left edge, Right at
    // its right limit, keys of the edit boxes.
    void KeyDown(short& KeyCode, short& Shift);
    // Any other key on a focused box, with its AppID (0 for a box not yet
    // saved) and PatientID.
    void KeyDownApp(long& AppID, double& PatientID, short& KeyCode, short& Shift);
    // The details dialog moved an appointment to another provider or day:
    // the host reloads every sheet.
    void AppChanged();
    // The keyboard focus came onto the sheet or one of its edit boxes.
    void GotFocus();
    // The day was read again: after a load, and after every change the sheet
    // stored itself (a booking, a move, a length, a deletion).
    void DayLoaded();

protected:
    void resizeEvent(QResizeEvent* event) override;

    // --- what a variant of the sheet does otherwise ------------------------------------
    // The provider's appointments of the day.
    virtual DaySelection SelectDay(const QDate& day) const;
    // A patient's card status marks the note line ("[+]", "[-]") and a failed card the box.
    virtual bool ShowsCardStatus() const { return true; }
    // Typing on the sheet adds an unsaved box.
    virtual bool AddsNewBoxes() const { return true; }
    // The requisition program's appointments are read-only here.
    virtual bool GuardsRequisitions() const { return true; }
    // A save keeps the laboratory placer identifier of the patient's day.
    virtual bool KeepsPlacer() const { return true; }
    // Saves, deletions and moves are announced to the HL7 service.
    virtual bool WritesHL7() const { return true; }
    // Raises KeyDownApp for box app.
    virtual void RaiseKeyDownApp(const AppItem& app, short& KeyCode, short& Shift);

private:
    struct DayRead;
    void ReadTemplates(DayRead& day, long weekday) const;
    void ReadAppointments(DayRead& day, const DaySelection& selection, long minutesPerSlot) const;
    AppItem ReadAppItem(const dao::Recordset& rs, long minutesPerSlot) const;
    void ClearDay();
    void StoreKeyMove(const QString& column, long value, long appID);

    QString m_doctorID;
    QString m_sDate;
    long m_backColor;
};
