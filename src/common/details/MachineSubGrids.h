#pragma once

#include "common/SubDetailsTemplate.h"

#include <QHash>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <utility>

class QMenu;
class QToolButton;
class TInventoryItem;

/// What the three lists of a machine's tab pages share: the machine they belong to (the master
/// row of the shown data set), the row values, the commands shown only on live rows, and the
/// change of a row that moves it to or from a machine, saved in one transaction with the journal
/// entries about it.
class TfrmMachineSubGrid : public TfrmSubDetails {
    Q_OBJECT
public:
    explicit TfrmMachineSubGrid(QWidget* parent = nullptr);

protected:
    /// The machine's data set (nullptr without one) and a value of its current row.
    ty3::DataSet* master() const;
    QVariant masterValue(const QString& field) const;
    /// A new row of the list starts with the System and Template flags of the record it belongs to.
    void takeMasterFlags(TInventoryItem& AItem) const;
    /// A value of the current child row (Null when there is none).
    QVariant childValue(const QString& field) const;
    bool hasChild() const;

    /// Own commands: enabled with a child row, shown only while that row is not a template.
    void setOwnActions(QList<QAction*> enabledWithRows, QList<QAction*> liveOnly);
    /// An own command that needs more than a row (Service: a service-log editor to open) is
    /// enabled only while `offered` says so too.
    void setOfferedWhen(QAction* action, std::function<bool()> offered);
    void updateOwnActions();

    /// Sets the fields of the current child row and posts it; then runs `alsoWrite` (journal
    /// entries), all in one transaction. On failure the row is as it was and nothing is kept.
    void changeChild(std::initializer_list<std::pair<QString, QVariant>> values,
                     const std::function<void()>& alsoWrite);

    /// The grid's settings key below "Grids" (empty: its layout is not kept) and its columns:
    /// "Description" shown, the others hidden until the user shows them; `readOnly` fields are
    /// never edited in place.
    void setGrid(const QString& key, const QStringList& hidden, const QStringList& readOnly = {});

    /// New as a drop-down: its menu holds `fromTemplate` and New.
    QMenu* newMenu(QAction* fromTemplate, const QString& newCaption);

    /// Where the program offers no commands on live inventory (the template editor), takes the
    /// commands off the bar and the pop-up for good.
    void dropLiveCommands(const QList<QAction*>& actions);

private:
    QList<QAction*> m_withRows;
    QList<QAction*> m_liveOnly;
    QHash<QAction*, std::function<bool()>> m_offeredWhen;
};
