#pragma once
// The reminder pop-up: the due reminders' text, which the main window's alarm
// check composes, in one read-only box, with Print and Close. Loaded on first
// use and only hidden by Close, so the next check reuses it.
#include "core/controls/Form.h"

#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>

class frmAlarm : public Form {
    Q_OBJECT
public:
    explicit frmAlarm(QWidget* parent = nullptr);
    ~frmAlarm() override;

    QLabel lblHeader{this};
    QLabel lblPage{QStringLiteral("Page 1 out of 1"), this};
    std::array<QLabel*, 2> imgArrow{};
    QLabel lblBorder{this};
    // Filled by the caller before the window is shown.
    QPlainTextEdit txtMessage{this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    // -1 when no arrow is highlighted.
    int HighlightedArrow() const { return m_highlighted; }

    void cmdPrint_Click();
    void cmdClose_Click();
    void imgArrow_MouseMove(int Index);
    // Gives the highlighted arrow its plain picture back.
    void ClearArrowHighlight();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Deactivate() override;
    void Form_Paint() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // 0, 1: the left and right arrow; 2, 3: the same highlighted.
    std::array<QPixmap, 4> m_pictures;
    int m_highlighted = -1;
};

// Puts the text into the pop-up and shows it (not modal) with the focus.
void ShowAlarmWindow(const QString& text);
