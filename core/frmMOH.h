#pragma once
// "Help Topics": three pages of fixed help text that the claim and provider
// windows open with their "?" buttons. Loading shows it (modeless) on the
// shortcut keys; the caller may then pick another tab.
#include "core/controls/Form.h"
#include "core/controls/TabStrip.h"

#include <QPlainTextEdit>

class frmMOH : public Form {
    Q_OBJECT
public:
    explicit frmMOH(QWidget* parent = nullptr);

    // Tab indexes.
    enum { tabLocation = 0, tabMaster = 1, tabShortcuts = 2 };

    TabStrip Tabs{this, QStringLiteral("Tabs")};
    QPlainTextEdit txtMain;
    QPlainTextEdit txtMain2;
    QPlainTextEdit txtMain3;

    // The three texts, with CR LF line breaks.
    static QString LocationText();
    static QString MasterNumberText();
    static QString ShortcutKeysText();

protected:
    void Form_Load() override;
};
