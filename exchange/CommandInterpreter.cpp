#include "exchange/CommandInterpreter.h"

namespace {

struct Keyword {
    const char* word;
    InterAppCommandKind kind;
    int argumentFrom;  // 1-based position of the argument; 0 for none
};

// The order matters: the first keyword that begins the text is taken.
constexpr Keyword kKeywords[] = {
    {"PATIENTFROMAPP", InterAppCommandKind::PatientFromApp, 16},
    {"PATIENT", InterAppCommandKind::Patient, 9},
    {"BACKUP", InterAppCommandKind::Backup, 0},
    {"DOCTOR", InterAppCommandKind::Doctor, 0},
    {"APPDOCTOR", InterAppCommandKind::AppDoctor, 11},
    {"FINDAPPOINTMENT", InterAppCommandKind::FindAppointment, 0},
    {"FROMAPPAPPOINTMENT", InterAppCommandKind::FromAppAppointment, 20},
    {"SWIPE", InterAppCommandKind::Swipe, 0},
    {"NOTPROVIDER", InterAppCommandKind::NotProvider, 0},
    {"VPAT", InterAppCommandKind::VPat, 0},
    {"VDOC", InterAppCommandKind::VDoc, 0},
    {"VAPP", InterAppCommandKind::VApp, 0},
    {"VSWIPE", InterAppCommandKind::VSwipe, 0},
};

bool IsAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsAsciiLetterOrDigit(QChar c)
{
    return IsAsciiDigit(c) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

bool AllOf(const QString& text, bool (*test)(QChar))
{
    for (QChar c : text)
        if (!test(c))
            return false;
    return true;
}

// The patient identifiers go straight into look-ups: digits only, and few
// enough to stay a whole number of the identifier's type.
bool IsPatientIdentifier(const QString& text)
{
    return !text.isEmpty() && text.size() <= 9 && AllOf(text, IsAsciiDigit);
}

bool IsProviderIdentifier(const QString& text)
{
    return !text.isEmpty() && text.size() <= 3 && AllOf(text, IsAsciiLetterOrDigit);
}

}  // namespace

std::optional<InterAppCommand> InterpretCommand(const QString& text)
{
    for (const Keyword& k : kKeywords) {
        if (!text.startsWith(QLatin1String(k.word), Qt::CaseSensitive))
            continue;
        InterAppCommand command{k.kind, k.argumentFrom > 0 ? text.mid(k.argumentFrom - 1) : QString()};
        switch (k.kind) {
        case InterAppCommandKind::PatientFromApp:
        case InterAppCommandKind::FromAppAppointment:
            if (!IsPatientIdentifier(command.argument))
                return std::nullopt;
            break;
        case InterAppCommandKind::AppDoctor:
            if (!IsProviderIdentifier(command.argument))
                return std::nullopt;
            break;
        case InterAppCommandKind::Patient:
            // Only a text longer than the keyword and its separator names someone.
            if (text.size() <= 8)
                command.argument.clear();
            break;
        default:
            break;
        }
        return command;
    }
    return std::nullopt;
}
