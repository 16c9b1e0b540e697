#pragma once

#include <QVariant>

// Record routing: any record ID opened in its editor or shown in the main window. Every form
// that shows IDs of other records goes through these. A Null ID does nothing.

/// Opens the editor of any record; an unknown ID or an archived record is reported.
void TY3_Search_Open(const QVariant& ID);
/// Shows the record in its area of the main window, inside its parent where it has one.
void TY3_Search_Locate(const QVariant& ID);

// The editors of the kinds; an editor that no program has registered yet is reported as such.
void TY3_Search_Individual_Open(const QVariant& ID);
void TY3_Search_Journal_Open(const QVariant& ID);
void TY3_Search_Machine_Open(const QVariant& ID);
void TY3_Search_SoftwareMedia_Open(const QVariant& ID);
void TY3_Search_Miscellany_Open(const QVariant& ID);
void TY3_Search_Network_Open(const QVariant& ID);
void TY3_Search_NetworkInstall_Open(const QVariant& ID);
void TY3_Search_Organisation_Open(const QVariant& ID);
void TY3_Search_Part_Open(const QVariant& ID);
void TY3_Search_Service_Open(const QVariant& ID);
void TY3_Search_SoftwareInstall_Open(const QVariant& ID);
void TY3_Search_Software_Open(const QVariant& ID);
void TY3_Search_Task_Open(const QVariant& ID);

// The locate steps: the area, its list and, for records shown inside another, the parent and tab.
void TY3_Search_Individual_Locate(const QVariant& ID);
void TY3_Search_Journal_Locate(const QVariant& ID);
void TY3_Search_Miscellany_Locate(const QVariant& ID);
void TY3_Search_Network_Locate(const QVariant& ID);
void TY3_Search_Organisation_Locate(const QVariant& ID);
void TY3_Search_Service_Locate(const QVariant& ID);
void TY3_Search_Software_Locate(const QVariant& ID);
void TY3_Search_Task_Locate(const QVariant& ID);
/// A machine attached to nothing in the machine list, a peripheral under its host.
void TY3_Search_Machine_Locate(const QVariant& ID, const QVariant& AttachmentID);
/// A spare part in the part list, an installed part under its machine.
void TY3_Search_Part_Locate(const QVariant& ID, const QVariant& AttachmentID);
void TY3_Search_NetworkInstall_Locate(const QVariant& ID, const QVariant& MachineID);
void TY3_Search_SoftwareInstall_Locate(const QVariant& ID, const QVariant& ContainerID);
void TY3_Search_SoftwareMedia_Locate(const QVariant& ID, const QVariant& ProductID);
