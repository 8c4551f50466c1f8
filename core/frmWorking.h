#pragma once
// The progress window of long loops: a caption, a bar and its percentage.
// ShowProgress opens it; each step lets pending window events run, so the
// screen and the timers stay alive while the loop works.
#include "core/controls/Form.h"

#include <QLabel>

// The percentage drawn over the bar: what lies on the bar in its own colour
// (WindowText), what lies beside it on the window in one that reads there (Text).
class PercentLabel final : public QLabel {
public:
    using QLabel::QLabel;
    // Where the bar ends, in the label's pixels.
    void setBarEnd(int x);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_barEnd = 0;
};

class frmWorking : public Form {
    Q_OBJECT
public:
    explicit frmWorking(QWidget* parent = nullptr);

    double Min = 0;
    double Max = 0;
    double Value = 0;
    // Off while a loop holds the database's write lock: a step then only
    // repaints, so no timer or click can run inside the transaction.
    bool LetEventsRun = true;

    QLabel lblCaption{this};
    QLabel lblProgBar{this};
    PercentLabel lblPercent{this};

    void StepTo(double value);
    void StepOne();
    void UpdateProgressBar();

    // The width of a full bar, in twips.
    long FullBarWidth() const { return m_fullBarWidth; }

protected:
    void Form_Load() override;
    void Form_Paint() override;

private:
    long m_fullBarWidth = 0;
    long m_drawnBarWidth = -1;
};
