#pragma once
// The fee repair of the maintenance tools: the claims of providers with a
// fee modifier that hold a code the modifier never touches ("E40..." or
// "?99...") get the schedule fee back on every line.
namespace dao {
class Database;
}

// In one transaction on the main database. Left alone: claims already
// submitted (a batch other than pending, "Direct" or "thirdparty") and
// claims with a paid or closed item, since reconciliation matches items by
// the fee they were submitted with. Answers the number of claims repriced;
// a failure raises with nothing changed.
long RecalcClaimFees();
