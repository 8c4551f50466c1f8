/*
 * Turns a comma list of providers into an Or condition to append to a Where clause, and lets the
 * user change such a list in a modal picker.
 */
#include "claims/history/ProviderCondition.h"

#include "core/controls/CoolBox.h"
#include "core/controls/Form.h"
#include "core/modSql.h"
#include "reference/frmAppDoctors.h"

QString ProviderListCondition(const QString& list)
{
    const QString text = list.trimmed();
    if (text.isEmpty())
        return QString();
    QString condition;
    // Each identifier on its own: "A, B" is the providers A and B.
    for (const QString& piece : text.split(QLatin1Char(',')))
        condition += QStringLiteral("Or DoctorID='") + QuoteSql(piece.trimmed()) + QLatin1Char('\'');
    // mid(3) drops the "Or " in front of the first term.
    return QStringLiteral(" And (") + condition.mid(3) + QLatin1Char(')');
}

void PickProviders(const Form& window, CoolBox& box)
{
    frmAppDoctors& picker = FormInstance<frmAppDoctors>();
    picker.Move(window.Left() + box.Left() + 15, window.Top() + box.Top() + box.Height());
    picker.bSingleSelect = false;
    // sDoctors carries the list both ways, so it is read back before the picker is unloaded.
    picker.sDoctors = box.Text();
    picker.Show(vbModal);
    box.SetText(picker.sDoctors);
    UnloadForm<frmAppDoctors>();
}
