#pragma once
// The patient reminders that have fallen due, shown together in one window.
#include <QString>
#include <functional>

// Shows the collected reminder text (not modal) and gives it the focus. The
// patient register installs its reminder window here; while none is
// installed, due reminders are neither shown nor moved on.
using AlarmWindowShower = std::function<void(const QString& text)>;
void SetAlarmWindow(AlarmWindowShower shower);
bool HasAlarmWindow();

// Shows every reminder due today or earlier in one text (each followed by its
// next date, or the note that it will not come again), then moves each one on
// by its interval; a one-time reminder loses its date. The rows are written
// only after the window is shown, so a failure never moves a reminder on
// unseen. Failures are reported.
void CheckAlarms();
