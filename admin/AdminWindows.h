#pragma once
// What the administration windows share of their frame and placement.
class Form;

// A fixed single border without close, system-menu, minimise or maximise
// buttons: the window closes only through its own buttons.
void UseFixedDialogFrame(Form& window);
// Moves the window to the middle of the primary screen's free area.
void CentreOnScreen(Form& window);
