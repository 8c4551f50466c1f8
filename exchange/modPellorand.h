#pragma once
// The sibling records program beside this one: starting it on a patient, and
// the connection to its own database that the document merge reads.
//
//     double id = 0;
//     OpenPellorand(id);   // the patient of the open screens, or none
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <optional>

// The program started while it has left no launch command of its own: the
// setting pellorand/Program, else "/opt/kelm/bin/pellorand".
QString PellorandProgramPath();

// The patient a caller's number stands for: a whole number from 0 below 10^15
// (a number written in exponent form is none), else 0.
double PellorandPatientOf(double id);

// The patient a box's text names: its number when it holds digits only, else 0.
double PatientNumberOfText(const QString& text);

// The launch command split once, as a command line without a shell splits it;
// nullopt when it holds no program.
struct PellorandLaunch {
    QString program;
    QStringList arguments;
};
std::optional<PellorandLaunch> SplitLaunchCommand(const QString& command);

// Starts the sibling records program for the patient id, or, when id names
// none, for the patient of the claim window or the patient window (the
// patient window wins), through the process seam and without waiting. id is
// set to the patient used. With a launch command left by the program, that
// command with the patient (0 for none) as its last argument; else the fixed
// program with the patient when there is one, or "not installed" when it is
// missing. A program that is not an existing executable starts nothing and is
// named in a message.
void OpenPellorand(double& id);

// Opens gEmrConnection from the settings of section pellorand; a failure
// leaves it empty and is not reported.
void ConnectPellorandDatabase();

// The picture of the "Pellorand[F2]" buttons.
QPixmap PellorandPicture();
