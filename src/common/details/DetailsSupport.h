#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <QList>
#include <QMetaObject>
#include <QPointer>

#include <functional>
#include <initializer_list>
#include <memory>

class QSqlDatabase;
class TServiceLog;

class QAction;
class QComboBox;
class QLabel;
class QObject;
class QToolBar;
class QToolButton;
class QWidget;
class TfrmDetails;

namespace ty3 {
class DataSet;
class DataSource;
class LookupCombo;
} // namespace ty3

// What the record pages share: quick typing, the empty-list help of their lookup boxes, the type
// boxes fed by the type lists, and the journal entries a page writes with its row.

namespace ty3::details {

/// The widget, named `name` (its tests and its layout's settings know it by that name).
template <typename W> W* named(W* w, const char* name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

/// Tab goes through the editors in this order.
void setTabOrder(std::initializer_list<QWidget*> editors);

/// Puts the page's layout in a scroll area: a pane shorter than the page scrolls it instead of
/// squeezing its rows into each other; a taller one lets the page fill it as before.
void scrollWhenShort(TfrmDetails* page);

/// The band across the top of the page that shows the row's description: grey, bold, to the
/// right.
void showDescriptionBand(TfrmDetails* page, QLabel* band);

/// Enter in a single-line box of the page moves on to the next control, as Tab does.
void installQuickTyper(QWidget* page);

/// A key typed into a lookup box whose list is empty shows the box's hint instead and is
/// dropped; Tab still moves on.
void installEmptyListHelp(LookupCombo* combo);
/// When the box's list is empty: shows its hint and returns true.
bool CheckHelpNeeded(LookupCombo* combo);

/// Keeps the entries of an editable type box equal to the "Description" texts of a type list
/// (the machine or part types of the lookup module), at once when the list changes. When the
/// user leaves the box or picks an entry, the field takes the text trimmed (empty: Null).
void followTypeList(QComboBox* combo, DataSource* page, const QString& field, DataSource* list);

/// The row "panType" of an editable type box with the type manager's button beside it.
QWidget* typeRow(QComboBox* combo, QToolButton* manager);

/// The text a box shows for its chosen entry; empty when none is chosen.
QString shownText(const QComboBox* box);
/// Where the data set has a text column of that name of its own (not a display field), it takes
/// the text the box shows.
void copyShownText(DataSet& ADataSet, const QString& field, const QComboBox* box);

/// The ID of the individual this program acts for (`Contacts.ID`); Null for nobody, and always
/// in a program without a current user.
QVariant currentUserID();

/// Whether journal entries are written in this program and the Options flag asks for them.
bool journalWanted(const QString& optionFlag);
/// Whether service logs are written in this program and the Options flag asks for one.
bool serviceWanted(const QString& optionFlag);
/// Opens the service-log editor on `ALog` once the change now being saved on `db` is kept
/// (at once when nothing is being saved); never for a save that fails.
void newServiceLogAfterSave(const QSqlDatabase& db, std::unique_ptr<TServiceLog> ALog);
/// A service log as the record pages start one: neither system nor template, serviced by the
/// current user now and done now, with the text.
std::unique_ptr<TServiceLog> serviceLog(const QString& ADescription);
/// Writes one journal entry about `AItemID` now, on the connection.
void writeJournal(const QSqlDatabase& db, const QVariant& AItemID, const QString& ADescription,
                  const QString& ANotes = {});

/// The description of a machine by its ID, read from the database; empty when there is none.
QString machineText(const QSqlDatabase& db, const QVariant& AMachineID);
/// The description of any record by its ID (a machine, a software package, a product...), read
/// from the database, archived records too; empty when there is none.
QString itemText(const QSqlDatabase& db, const QVariant& AItemID);

/// Whether the data set is open on a row.
bool hasRow(const DataSet* ds);
/// The text of a field of the data set's current row; empty when there is no row or no such
/// field.
QString fieldText(const DataSet* ds, const QString& field);

/// Runs `show` whenever the source's current row changes, is edited, cancelled or posted.
void followRow(QObject* receiver, DataSource* source, const std::function<void()>& show);
/// Runs `changed` whenever the source's rows, state or data set change (a page that lists
/// the rows of its data set).
void followRows(QObject* receiver, DataSource* source, const std::function<void()>& changed);

/// An action named `name`; a hint, when given, is its tool tip and status tip.
QAction* makeAction(QObject* owner, const char* name, const char* caption, const char* hint = "");
/// A page that lists rows: its bar and its grid take the place of the layout, whose
/// "Customize..." has nothing to offer there.
void showGridInstead(TfrmDetails* page, QToolBar* bar, QWidget* grid);
/// Names each button of the bar after its action ("dxBarDBNavPostButton").
void nameBarButtons(QToolBar* bar);
/// The navigator's Post and Cancel: they post or cancel the edit of the source's data set.
void bindPostAndCancel(QObject* receiver, DataSource* source, QAction* post, QAction* cancel);

/// Follows the master of a page's data set: the main window points its shared queries at
/// another list when the area changes, so the master is looked up again on each call.
class MasterWatch {
public:
    enum class States { Ignored, Followed };
    /// Runs `changed` whenever the current master's rows (and, when followed, its state) or
    /// its data set change; the master before is let go.
    void follow(QObject* receiver, const DataSource* source, const std::function<void()>& changed,
                States states);

private:
    QPointer<DataSource> m_master;
    QList<QMetaObject::Connection> m_connections;
};

/// Whether two values differ, Null against a value counting as a difference.
bool differs(const QVariant& a, const QVariant& b);
/// The text of a value for a journal entry: Null reads as empty.
QString textOf(const QVariant& v);

/// The journal entries a page decides on while its row is being posted; written once the row
/// is, on the row's connection (inside the saving transaction, when there is one), so a failed
/// post leaves none and a repeated one writes them once.
class PendingJournal {
public:
    void clear() { m_texts.clear(); }
    void add(const QString& text, const QString& notes = {}) { m_texts.append({text, notes}); }
    bool isEmpty() const { return m_texts.isEmpty(); }
    /// Writes every entry about the data set's current row and forgets them.
    void write(const DataSet& ADataSet);

private:
    QList<QPair<QString, QString>> m_texts; // description, notes
};

} // namespace ty3::details
