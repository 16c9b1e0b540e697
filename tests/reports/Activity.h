#pragma once

// More of the inventory for the reports that sum up and compare: a second service vendor and
// technician whose logs were one and two days early, a vendor and a technician without logs, a
// vendor whose only log was never completed, an individual without organisation, open and
// closed logs and tasks (one not started yet), alarms of several types (one on an archived
// machine, one of a type no report knows), and software with too few, just enough and no
// licences. Added to makeInventory()'s records.

#include "Inventory.h"

namespace reporttest {

/// When the task not started yet starts: a month ahead, at a whole hour, and the same moment for
/// every inventory of the run, so that reports made on two engines print the same text.
inline QDateTime notStartedYet()
{
    static const QDateTime at(QDate::currentDate().addDays(30), QTime(9, 0));
    return at;
}

inline void addActivity(const QSqlDatabase& db, Inventory& inv)
{
    auto& id = inv.id;
    const auto S = [](const char* s) { return QString::fromUtf8(s); };

    id["fixit"] = record(db, "ORGANISATION", "Organisations", S("FixIt Ltd"),
                         {{S("ServiceVendor"), true}, {S("Phone"), S("555-0200")}});
    id["idle"] = record(db, "ORGANISATION", "Organisations", S("Idle Repairs"),
                        {{S("ServiceVendor"), true}});
    id["carla"] = record(db, "CONTACT", "Contacts", S("Carla Diaz"),
                         {{S("OrganisationID"), id["fixit"]},
                          {S("Title"), S("Engineer")},
                          {S("WorkPhone"), S("555-2001")},
                          {S("FaxNumber"), S("555-2002")},
                          {S("Technician"), true},
                          {S("Password"), S("pbkdf2-sha256$1000$c2FsdA$carlashashvalue")}});
    id["dan"] = record(db, "CONTACT", "Contacts", S("Dan Idle"), {{S("Technician"), true}});
    id["eve"] = record(db, "CONTACT", "Contacts", S("Eve Adams"),
                       {{S("Title"), S("Consultant")}, {S("WorkPhone"), S("555-3001")}});

    id["oldserver"] = record(db, "MACHINE", "Machines", S("Old Server"),
                             {{S("Archive"), true}, {S("BarcodeNumber"), S("BC-9999")}});

    id["cad"] = record(db, "SOFTWARE", "Software", S("CAD Pro"));
    id["paint"] = record(db, "SOFTWARE", "Software", S("Paint Tool"));
    record(db, "MEDIUM", "Media", S("CAD DVD"),
           {{S("SoftwareID"), id["cad"]}, {S("Licenses"), 2}, {S("BarcodeNumber"), S("BC-M2")}});
    record(db, "MEDIUM", "Media", S("Paint Box"),
           {{S("SoftwareID"), id["paint"]}, {S("Licenses"), 3}});
    for (const char* machine : {"alpha", "beta", "printer"}) {
        for (const char* product : {"cad", "paint"})
            record(db, "SOFTWARE_INSTALL", "SoftwareInstalls",
                   QStringLiteral("%1 on %2").arg(S(product), S(machine)),
                   {{S("ContainerID"), id[machine]}, {S("SoftwareID"), id[product]}});
    }

    // One day early, open; two days early, closed.
    id["swap"] = record(db, "SERVICE", "Service", S("Swap disk"),
                        {{S("PartID"), id["disk"]},
                         {S("MachineID"), id["beta"]},
                         {S("NetworkID"), id["wifi"]},
                         {S("VendorID"), id["fixit"]},
                         {S("TechnicianID"), id["carla"]},
                         {S("ServiceDate"), when(2024, 2, 1)},
                         {S("DatePromised"), when(2024, 2, 5)},
                         {S("DateCompleted"), when(2024, 2, 4)},
                         {S("LaborHours"), 2.0},
                         {S("EstimatedCost"), money(150)},
                         {S("ActualCost"), money(120.5)}});
    id["patch"] = record(db, "SERVICE", "Service", S("Patch editor"),
                         {{S("SoftwareID"), id["editor"]},
                          {S("VendorID"), id["fixit"]},
                          {S("TechnicianID"), id["carla"]},
                          {S("DatePromised"), when(2024, 3, 10)},
                          {S("DateCompleted"), when(2024, 3, 8)},
                          {S("LaborHours"), 1.0},
                          {S("EstimatedCost"), money(50)},
                          {S("ActualCost"), money(60)},
                          {S("Closed"), true}});

    id["toner"] = record(db, "TASK", "Tasks", S("Order toner"), {{S("ItemID"), id["printer"]}});
    id["later"] =
        record(db, "TASK", "Tasks", S("Plan upgrade"), {{S("ActivationDate"), notStartedYet()}});
    id["done"] = record(db, "TASK", "Tasks", S("Old task"), {{S("Closed"), true}});

    // Installed once, with no media at all.
    id["sketch"] = record(db, "SOFTWARE", "Software", S("Sketch App"));
    record(db, "SOFTWARE_INSTALL", "SoftwareInstalls", S("sketch on beta"),
           {{S("ContainerID"), id["beta"]}, {S("SoftwareID"), id["sketch"]}});

    // Promised, never completed: its vendor has totals and no timeliness.
    id["slow"] =
        record(db, "ORGANISATION", "Organisations", S("Slow Fixers"), {{S("ServiceVendor"), true}});
    id["await"] = record(db, "SERVICE", "Service", S("Await parts"),
                         {{S("VendorID"), id["slow"]},
                          {S("DatePromised"), when(2024, 4, 2)},
                          {S("LaborHours"), 0.5},
                          {S("EstimatedCost"), money(20)},
                          {S("ActualCost"), money(25)},
                          {S("Closed"), true}});

    const auto alarm = [&](const char* type, int item, const QVariant& remind) {
        insertRow(db, S("Alarms"),
                  {{S("ItemID"), item},
                   {S("AlarmTime"), when(2024, 5, 1)},
                   {S("RemindMe"), remind},
                   {S("AlarmType"), S(type)}});
    };
    alarm("Alarm_Overdue_Task", id["task"], when(2024, 5, 6, 14, 30));
    alarm("Alarm_ContractExpired", id["suite"], when(2024, 5, 7, 9, 5));
    alarm("Alarm_Somewhere_Else", id["usb"], when(2024, 5, 8, 12, 0));
    alarm("Alarm_NoWarranty_Machine", id["oldserver"], when(2024, 5, 9, 0, 15));
}

} // namespace reporttest
