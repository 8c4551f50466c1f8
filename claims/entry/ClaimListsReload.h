#pragma once
// For windows that change claims: the claim window's pending, outstanding and
// rejected lists never refresh by themselves.
void ReloadClaimLists();
