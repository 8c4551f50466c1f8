#pragma once
// The provider box of the submission windows: one entry per provider in
// DoctorID order, "ID - first last"; picking one leaves the ID.
class CoolBox;

// Refills the list, keeping the box's text; raises on a database failure.
void LoadProviderBox(CoolBox& box);
