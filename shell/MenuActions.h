#pragma once
// What each action number of the hotkey table and the menus opens: the one
// place that knows every window an action reaches.

// Runs one action number; param is passed along and not used. Unknown numbers
// do nothing. Failures go to the caller, except in the console and the import,
// which ignore theirs.
void RunMenuAction(long action, long param);

// The patient window on its service history page.
void ShowPatientHistory();
