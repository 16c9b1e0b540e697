#pragma once

// "Deleting" a record archives it (Archive true, ArchiveDate now) with the records that depend on
// it, in one transaction that also holds the journal entries the `Options` flags ask for.
//
// Each routine: with `AConfirm`, asks "Are you sure you want to delete this …?" when the
// record type's confirmation flag is set; then archives. Returns true when the record was
// archived; false when the user declined or when the work failed: a failure rolls everything
// back and tells the user ("Tessaly could not delete the …: " and the error) before the routine
// returns, so the caller only keeps its dialog open. A service log that a removal asks for is
// opened (through ty3::programHooks()) only after the commit. In the template editor
// (ty3::templateBuild()) nothing is written or opened about the record: no journal entry, no
// service log, and a software installation's monitor rows stay.

bool TY3_API_Machines_Delete(int AID, bool AConfirm);
bool TY3_API_Parts_Delete(int AID, bool AConfirm);
bool TY3_API_Networks_Delete(int AID, bool AConfirm);
bool TY3_API_NetworkInstalls_Delete(int AID, bool AConfirm);
bool TY3_API_SoftwareInstalls_Delete(int AID, bool AConfirm);
bool TY3_API_Software_Delete(int AID, bool AConfirm);
bool TY3_API_Media_Delete(int AID, bool AConfirm);
bool TY3_API_Contacts_Delete(int AID, bool AConfirm);
bool TY3_API_Organisations_Delete(int AID, bool AConfirm);
bool TY3_API_Miscellany_Delete(int AID, bool AConfirm);
bool TY3_API_Service_Delete(int AID, bool AConfirm);
bool TY3_API_Tasks_Delete(int AID, bool AConfirm);
bool TY3_API_Journal_Delete(int AID, bool AConfirm);
/// Archives a software package with its software installations; no question is asked (the
/// options hold none for packages), no journal entry is written.
bool TY3_API_Packages_Delete(int AID, bool AConfirm);
/// Removes one loan row for good (a write-off); the callers refresh what they show.
bool TY3_API_MiscUses_Delete(int AID, bool AConfirm);

/// How a removal that asks first ended.
enum class TY3_DeleteResult {
    Declined, // the user answered no: nothing was tried
    Failed,   // the work failed, was undone whole and the user was told
    Done,     // the work is committed
};

/// Writes off a whole loan: the loaned items are consumed. With `AConfirm` asks "Are you sure
/// you want to write off the miscellany for this loan?" when the Options flag
/// `Comfirm_Delete_MiscUses` is set; then removes the loan and lowers its category's total by
/// the loan's count, both in one transaction. A loan that is gone meanwhile fails. The callers
/// refresh what they show.
TY3_DeleteResult TY3_API_MiscUses_WriteOff(int AID, bool AConfirm);
