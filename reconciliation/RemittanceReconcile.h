#pragma once
// Applies a remittance advice that was read to its end to the claims and
// their service items: all of it in one transaction, or nothing.
#include <QString>
#include <functional>

struct RemittanceAdvice;

// Matches every claim item of ra to the service items of the claims with its
// accounting number, writes status, paid amount and explanatory code (and
// the billed amount when adjusted), the file name into the claim's RA list
// and the ministry's claim number, passes the result to the companion item
// of a split claim (setting Options/AutoSplit), lists the items that found no
// service item in ra.unknown, and records the file in ministryfiles. A file
// whose records were applied before changes nothing (outcome AlreadyApplied).
// The items that pay a service item already paid, where no open one matched,
// go to ra.paidAgain. A claim pending again since it was sent (resubmitted or
// reversed) that the file pays is taken out of the pending claims, back into
// the batch its AllBatches names last (Null when none), so that the next
// preparation does not bill it again; it goes to ra.takenOut. Any failure
// rolls everything back and raises; ra.unknown, ra.paidAgain and ra.takenOut
// are then empty.
void ReconcileRemittanceAdvice(RemittanceAdvice& ra);

// What the office is told of ra.paidAgain; empty when it is empty.
QString PaidAgainNotice(const RemittanceAdvice& ra);
// What the office is told of ra.takenOut; empty when it is empty.
QString TakenOutNotice(const RemittanceAdvice& ra);

// For tests: called with the index of each item before it is applied; what it
// throws fails the reconciliation. An empty function removes it.
void SetReconcileItemHook(std::function<void(int item)> hook);
