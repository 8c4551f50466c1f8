#pragma once
// The settings mirrors are process-wide: cases that load or save settings put
// them back to their first-run values first.
void ResetSettingsMirrors();
