#pragma once
// The EDT error report viewer: the rejected claims with their error codes,
// and the ministry's messages. Filled from a reading, then shown maximised
// and modal; activated once when it is first shown.
#include "core/controls/FlexGrid.h"
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

struct EdtErrorReport;

class frmViewError : public Form {
    Q_OBJECT
public:
    explicit frmViewError(QWidget* parent = nullptr);

    // Puts a reading into the list and the message page.
    void Fill(const EdtErrorReport& er);
    bool Activated() const { return m_activated; }

    QLabel lblMessage1{this}, lblMessage2{this};
    TabStrip tabErrors{this, QStringLiteral("tabErrors")};
    FlexGrid grid{nullptr, QStringLiteral("grid")};
    QLabel lblTotal;
    QPlainTextEdit txtMessages;
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void cmdClose_Click();

protected:
    void Form_Load() override;
    void Form_Resize() override;
    void showEvent(QShowEvent* e) override;

private:
    void Activate();

    bool m_activated = false;
    int m_items = 0;
};
