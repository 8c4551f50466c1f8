/*
 * Turns each label action into one command string and passes it to the back-end in force through
 * the virtual execute and request. Callers get that back-end from LabelPrograms; with none
 * installed it is a built-in one that never links and raises errLinkNotOpen for every command.
 */
#include "platform/labelprog/LabelProgram.h"

#include "platform/AppError.h"

namespace {

const QString Source = QStringLiteral("LabelProgram");

// No label program runs on this platform: nothing answers a link, nothing can
// be started, and every command finds no link.
class AbsentLabelProgram final : public LabelProgram {
public:
    bool isAvailable() const override { return false; }
    bool connect(const QString&, const QString&) override { return false; }
    bool isConnected() const override { return false; }
    void disconnect() override {}
    bool launch(const QString&) override { return false; }

protected:
    void execute(const QString&) override { NoLink(); }
    QString request(const QString&) override { NoLink(); }

private:
    // Being noreturn, it lets request, which must give a QString, end without a return statement.
    [[noreturn]] static void NoLink()
    {
        RaiseError(errLinkNotOpen, QStringLiteral("No link to the label program is open."), Source);
    }
};

AbsentLabelProgram g_absent;
LabelProgram* g_program = nullptr;

}  // namespace

void LabelProgram::open(const QString& filePath)
{
    execute(QStringLiteral("Open(") + filePath + QLatin1Char(')'));
}

void LabelProgram::setObjectText(const QString& objectName, const QString& text)
{
    // The whole name is checked before anything is sent, so a name such as "Price(1)" raises
    // errLinkBadName and no command goes out.
    for (const QChar c : objectName) {
        if (c == u',' || c == u'(' || c == u')' || c.category() == QChar::Other_Control)
            RaiseError(errLinkBadName, QStringLiteral("Invalid label object name: ") + objectName, Source);
    }
    execute(QStringLiteral("SetObjectText(") + objectName + QLatin1Char(',') + text + QLatin1Char(')'));
}

void LabelProgram::print()
{
    execute(QStringLiteral("Print"));
}

void LabelProgram::exit()
{
    execute(QStringLiteral("Exit"));
}

QString LabelProgram::status()
{
    return request(QStringLiteral("Status"));
}

LabelProgram& LabelPrograms()
{
    // The pointer is read at each call, so a newly installed back-end serves the next call, while
    // a reference taken earlier still names the old one.
    return g_program ? *g_program : g_absent;
}

void SetLabelProgram(LabelProgram* program)
{
    g_program = program;
}
