#pragma once
// The enrolment report window: extracts a report archive of the download
// folder, shows its text in fixed-pitch columns, scrolls and prints it.
// Loaded by ProcessFile, shown modal by the ministry-file reader.
#include "core/controls/Form.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

class frmEnrolSumm : public Form {
    Q_OBJECT
public:
    explicit frmEnrolSumm(QWidget* parent = nullptr);

    // Extracts the archive of that name (as the reader hands it over: upper
    // case, possibly with leading "!" marks) from the download folder, puts
    // its report text or a message on Display and deletes an archive whose
    // report was shown. A report that is missing, does not parse or lacks
    // what it must hold raises AppError, and nothing is shown.
    void ProcessFile(const QString& fileName);
    // Prints a text line by line, an empty row for the text after a final CR LF.
    void PrintXML(const QString& text);

    // What Display shows, lines ended by CR LF.
    QString DisplayText() const { return m_text; }
    void SetDisplayText(const QString& text);

    QWidget Picture1{this};
    QLabel Display{&Picture1};
    QScrollBar HScroll1{Qt::Horizontal, this};
    QScrollBar VScroll1{Qt::Vertical, this};
    QPushButton cmdPrint{QStringLiteral("&Print"), this};
    QPushButton cmdClose{QStringLiteral("&Close"), this};

    void cmdPrint_Click();
    void cmdClose_Click();
    void HScroll1_Change(int value);
    void VScroll1_Change(int value);

protected:
    void Form_Load() override;

private:
    QString m_text;
};
