#pragma once
// Percentage premiums of a stored claim: a line whose FeeSubm is below zero
// is that many per cent of the lines before it, down to the previous premium.

// Turns every premium line of the claim into its amount, newest line first,
// each written at once. Option26 (read at each call) makes an E082 or E083
// premium a share of the one line before it. Reads nothing of the window;
// failures reach the caller (a Null code or fee met by a walk raises 94).
void RecalcPercentFees(long claimId);
