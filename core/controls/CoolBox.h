#pragma once
// CoolBox: the program's one-line edit box, with an optional pull-down button
// (shown while focused) and an optional drop-down list of choices shown under
// the box while the keys stay in the text.
//
//     CoolBox cboDoc{this, "cboDoc"};
//     cboDoc.SetHasDropDown(true);
//     cboDoc.SetHasPullDown(true);
//     cboDoc.AddItem("Dr. Lane", std::nullopt, 12);        // text, index, item datum
//     connect(&cboDoc, &CoolBox::KeyPress, this, &frmX::cboDoc_KeyPress);   // (short& KeyAscii)
//
// Events pass their arguments by reference: a KeyPress handler that sets
// KeyAscii to 0 cancels the character, one that changes it types the new
// character; a KeyDown handler that sets KeyCode to 0 stops the key. Keys the
// box takes itself while its list is shown (Enter on a highlighted entry,
// Escape, Up, Down, Home, End, Alt+Down) reach no handler.
//
// Colours are colour numbers (VbColor.h); lengths are twips.
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <optional>

class QListWidget;
class QPushButton;
class CoolBoxEdit;
class CoolBoxBorder;

class CoolBox : public QWidget {
    Q_OBJECT
public:
    // A box as a window definition loads it: every setting at its stored default.
    explicit CoolBox(QWidget* parent = nullptr, const QString& name = QString());
    ~CoolBox() override;

    // The values of a freshly placed box (its text is its own name, no
    // select-on-focus), for the few places that make one as a designer would.
    void InitNewInstance();
    // Loads settings by name (matched without regard to case) in the order
    // the box needs them; a setting not given takes its stored default.
    void ReadProperties(const QVariantMap& settings);
    // The settings that differ from their stored defaults.
    QVariantMap WriteProperties() const;

    // --- properties --------------------------------------------------------
    int Alignment() const { return m_alignment; }      // 0 left, 1 right, 2 centre
    void SetAlignment(int alignment);
    long BackColor() const { return m_backColor; }
    void SetBackColor(long color);
    long BackColorDropdown() const;                      // system window background without a list
    void SetBackColorDropdown(long color);               // ignored without a list
    long BackColorFocus() const { return m_backColorFocus; }
    void SetBackColorFocus(long color);
    long ForeColor() const { return m_foreColor; }
    void SetForeColor(long color);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    int BorderStyle() const { return m_borderStyle; }  // 0 none, otherwise a one-pixel border
    void SetBorderStyle(int style);
    bool HasDropDown() const { return m_list != nullptr; }
    void SetHasDropDown(bool on);
    bool HasPullDown() const { return m_hasPullDown; }
    void SetHasPullDown(bool on);
    bool Locked() const;
    void SetLocked(bool locked);
    // Choices from the list do not reach the text; the button is disabled.
    bool LockList() const { return m_lockList; }
    void SetLockList(bool on);
    // Highlighted entry (-1 none). Reading without a list is an error; a
    // write takes the entry into the text and is ignored without a list.
    int ListIndex() const;
    void SetListIndex(int index);
    int ListCount() const;
    int MaxLength() const;                                // 0 no limit
    void SetMaxLength(int length);
    int PadY() const { return m_padY; }
    void SetPadY(int twips);
    int PadX() const { return m_padX; }
    void SetPadX(int twips);
    QPixmap Picture() const;                              // none without a pull-down button
    void SetPicture(const QPixmap& picture);
    bool SelectOnFocus() const { return m_selectOnFocus; }
    void SetSelectOnFocus(bool on) { m_selectOnFocus = on; }
    QString SelText() const;
    void SetSelText(const QString& text);
    int SelStart() const;
    void SetSelStart(int start);
    int SelLength() const;
    void SetSelLength(int length);
    QString Text() const;
    void SetText(const QString& text);
    QString ToolTipText() const;
    void SetToolTipText(const QString& text);
    int WidthDropdown() const { return m_widthDropdown; }  // twips beyond the box's width
    void SetWidthDropdown(int twips);
    int ItemsDropdown() const { return m_itemsDropdown; }  // entries the open list shows
    void SetItemsDropdown(int items);

    // --- methods -----------------------------------------------------------
    void Refresh();
    void DoCloseUp();
    void DoPullDown();
    // Adds an entry (at the end, or at Index) with an optional item datum;
    // nothing without a list.
    void AddItem(const QString& Item, std::optional<int> Index = std::nullopt,
                 std::optional<qint32> ItemData = std::nullopt);
    void Clear();
    void LoseFocus();
    void SelectItem(int Index);
    // The text and the item datum of an entry.
    QString List(int index) const;
    qint32 ItemData(int index) const;

    // --- what a window adds to every control ------------------------------
    void Move(int left, int top, int width = -1, int height = -1);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    bool Visible() const { return isVisible(); }
    void SetVisible(bool visible) { setVisible(visible); }
    void SetFocus();
    QString Name() const { return objectName(); }
    QString Tag() const { return m_tag; }
    void SetTag(const QString& tag) { m_tag = tag; }

    // --- state seen by tests and the look ---------------------------------
    bool IsListShown() const { return m_listShown; }
    bool HasFocusLook() const { return m_focused; }
    QLineEdit* textBox() const;
    QPushButton* pullDownButton() const { return m_button; }
    QListWidget* dropDownList() const { return m_list; }

Q_SIGNALS:
    void Change();
    void Click();
    void DblClick();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);  // declared; never raised
    void MouseUp(short& Button, short& Shift, float& X, float& Y);
    void PullDown();
    void ListSelect();
    // The window's own got-focus and lost-focus events of the control.
    void GotFocus();
    void LostFocus();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    friend class CoolBoxEdit;
    // From the text box.
    bool editKeyPress(QKeyEvent* e);   // true when the event is finished
    void editKeyRelease(QKeyEvent* e);
    void editFocusIn(Qt::FocusReason reason);
    void editFocusOut(Qt::FocusReason reason);
    void editMouse(QMouseEvent* e, bool press);

    bool takeKey(short keyCode, short shift);
    void takeEntry();
    void moveHighlight(int row);
    void layoutParts();
    void applyBackground(long color);
    void addDropDownList();
    void removeDropDownList();
    void sizeDropDownList();
    void placeDropDownList();
    void showList();
    void hideList();

    CoolBoxBorder* m_border = nullptr;
    CoolBoxEdit* m_edit = nullptr;
    QPushButton* m_button = nullptr;
    QListWidget* m_list = nullptr;

    bool m_hasPullDown = false;
    long m_backColor = 0;
    long m_backColorFocus = 0;
    long m_foreColor = 0;
    int m_alignment = 0;
    int m_borderStyle = 1;
    int m_itemsDropdown = 8;
    int m_padY = 30;
    int m_padX = 60;
    int m_widthDropdown = 0;
    bool m_lockList = false;
    bool m_selectOnFocus = true;
    bool m_listShown = false;
    bool m_focused = false;
    bool m_settingText = false;
    QPixmap m_picture;
    QString m_tag;
};
