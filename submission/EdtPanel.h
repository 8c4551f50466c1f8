#pragma once
// The progress panel of an EDT upload: it lies over a window's main panel
// while the session runs, with the current step and the host's logon text.
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>

class EdtPanel : public QFrame {
    Q_OBJECT
public:
    explicit EdtPanel(QWidget* parent);

    // Places the panel and lays out its parts for that size (twips).
    void Place(int left, int top, int width, int height);

    // The field colour on the panel and the host message, the focus colour on
    // the outer border.
    void ApplyColors(long fieldColor, long focusColor);
    void SetProgress(const QString& text) { lblProgress->setText(text); }
    // Shows or hides the host message area (label, border and box).
    void ShowMessageArea(bool on);

    QLabel* lblEDTBorder = nullptr;
    QLabel* lblFraBorder = nullptr;
    QLabel* lblInProgress = nullptr;
    QLabel* lblProgress = nullptr;
    QLabel* lblMessageBorder = nullptr;
    QLabel* lblMessage = nullptr;
    QPlainTextEdit* txtMessage = nullptr;
};
