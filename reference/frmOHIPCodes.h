#pragma once
// The service code editor: one servicecodes row typed in boxes 0 to 22 (box i
// for column i; the description in txtDesc passes through the hidden box 1),
// with boxes 23 to 30 carrying the later columns through unchanged. Save
// completes the empty boxes with their defaults and checks every box.
#include "reference/CodeEditor.h"

#include <QPlainTextEdit>

class frmOHIPCodes : public CodeEditor {
    Q_OBJECT
public:
    explicit frmOHIPCodes(QWidget* parent = nullptr);

    static constexpr int kBoxCount = 31;
    // True for a new code: Save then refuses a code that already has a row.
    bool CheckDuplicates = false;

    QPlainTextEdit txtDesc{this};

    // Fills empty boxes with their defaults and checks them all; the
    // problems are shown in one message and give false.
    bool InputValidation();
    bool Validate() override;

protected:
    void Form_Activate() override;
    void showEvent(QShowEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool m_focusOnActivate = false;
};
