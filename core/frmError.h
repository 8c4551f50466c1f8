#pragma once
// The error dialog: the composed message, and the details below it once the
// user asks for them. ReportError loads, fills, shows and unloads it.
#include "core/controls/Form.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

class frmError : public Form {
    Q_OBJECT
public:
    explicit frmError(QWidget* parent = nullptr);

    // Heights, in twips, without and with the details box.
    static constexpr int kCollapsedHeight = 1860;
    static constexpr int kExpandedHeight = 4035;

    QLabel Image1{this};
    QLabel lblTitle{this};
    QLabel lblDesc{this};
    QPushButton cmdClose{this};
    QPushButton cmdDebug{this};
    QPushButton cmdDetails{this};
    QPlainTextEdit txtDetails{this};

    // Shows the message; a message longer than the label's three lines makes
    // the label, and the dialog with it, as much taller as it needs.
    void SetMessage(const QString& message);
    // The heights of the dialog as the message has made them.
    int CollapsedHeight() const { return kCollapsedHeight + m_grown; }
    int ExpandedHeight() const { return kExpandedHeight + m_grown; }

    void cmdClose_Click();
    void cmdDetails_Click();

protected:
    void Form_Load() override;

private:
    void centreVertically();
    int m_grown = 0;  // twips added below the message
    bool m_expanded = false;
};
