#pragma once
// CoolButton: a picture button that can show another picture while it has
// the focus. Its button reaches past the control's edges on every side, so
// only the face shows. Events carry the button's own arguments by reference.
#include <QFont>
#include <QPixmap>
#include <QWidget>

class QPushButton;

class CoolButton : public QWidget {
    Q_OBJECT
public:
    explicit CoolButton(QWidget* parent = nullptr, const QString& name = QString());

    // A freshly placed button: no hot tracking, no focus picture.
    void InitNewInstance();
    // Loads settings by name (any case) in the button's order; a setting not
    // given takes its stored default (the font: the container's).
    void ReadProperties(const QVariantMap& settings);
    // The settings that differ from their stored defaults.
    QVariantMap WriteProperties() const;

    long BackColor() const { return m_backColor; }
    void SetBackColor(long color);
    bool Enabled() const;
    void SetEnabled(bool enabled);
    QFont Font() const;
    void SetFont(const QFont& font);
    void Refresh();
    bool Cancel() const { return m_cancel; }
    void SetCancel(bool on) { m_cancel = on; }
    QString Caption() const;
    void SetCaption(const QString& caption);
    bool Default() const;
    void SetDefault(bool on);
    QPixmap DisabledPicture() const { return m_disabledPicture; }
    void SetDisabledPicture(const QPixmap& picture);
    QPixmap DownPicture() const { return m_downPicture; }
    void SetDownPicture(const QPixmap& picture);
    qint64 hwnd() const;
    QPixmap Picture() const { return m_shown; }
    void SetPicture(const QPixmap& picture);     // also the normal picture
    bool UseMaskColor() const { return m_useMaskColor; }
    void SetUseMaskColor(bool on);
    long MaskColor() const { return m_maskColor; }
    void SetMaskColor(long color);
    int WhatsThisHelpID() const { return m_helpId; }
    void SetWhatsThisHelpID(int id) { m_helpId = id; }
    bool HotTracking() const { return m_hotTracking; }
    void SetHotTracking(bool on) { m_hotTracking = on; }
    QPixmap FocusPicture() const { return m_focusPicture; }
    void SetFocusPicture(const QPixmap& picture) { m_focusPicture = picture; }

    void Move(int left, int top, int width = -1, int height = -1);
    QPushButton* button() const { return m_button; }

Q_SIGNALS:
    void Click();
    void DblClick();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void showPicture(const QPixmap& picture);
    QPixmap masked(const QPixmap& picture) const;
    QPushButton* m_button;
    long m_backColor;
    bool m_cancel = false;
    bool m_useMaskColor = false;
    long m_maskColor;
    int m_helpId = 0;
    bool m_hotTracking = false;
    QPixmap m_normal, m_shown, m_focusPicture, m_disabledPicture, m_downPicture;
};

// CoolBtn: a caption button that sizes itself to its caption and turns
// yellow while it has the focus.
class CoolBtn : public QWidget {
    Q_OBJECT
public:
    explicit CoolBtn(QWidget* parent = nullptr, const QString& name = QString());

    // A freshly placed button: its own name as caption, the container's font.
    void InitNewInstance();
    // Loads Enabled, Font and Caption (any case; stored defaults for those
    // not given), then lays the button out.
    void ReadProperties(const QVariantMap& settings);
    // The settings that differ from their stored defaults.
    QVariantMap WriteProperties() const;

    bool Enabled() const;
    void SetEnabled(bool enabled);
    QFont Font() const { return font(); }
    void SetFont(const QFont& font);
    QString Caption() const;
    void SetCaption(const QString& caption);
    // 75 twips of margin when True, 60 when False.
    void SetShowFocus(bool on);
    int Margin() const { return m_margin; }

    void Move(int left, int top);
    QPushButton* button() const { return m_button; }

Q_SIGNALS:
    void Click();
    void KeyDown(short& KeyCode, short& Shift);
    void KeyPress(short& KeyAscii);
    void KeyUp(short& KeyCode, short& Shift);
    void MouseDown(short& Button, short& Shift, float& X, float& Y);
    void MouseMove(short& Button, short& Shift, float& X, float& Y);
    void MouseUp(short& Button, short& Shift, float& X, float& Y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void layoutButton();
    void setFace(long color);
    QPushButton* m_button;
    int m_margin = 75;
    bool m_layingOut = false;
};
