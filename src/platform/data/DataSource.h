#pragma once

#include "platform/data/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace ty3 {

/// A switchable reference to a data set: views and editors bind to the source, and whoever owns
/// them points it at another data set (or at none) without rebinding anything. It re-emits the
/// signals of its current data set; a disabled source behaves as if it had none.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    /// A source pointing at `dataSet`; without this, `DataSource src(&ds)` would quietly make the
    /// data set the parent instead.
    explicit DataSource(DataSet* dataSet, QObject* parent = nullptr);
    DataSource(const QString& objectName, QObject* parent);
    /// A source already pointing at `dataSet` (the usual pairing `srcX` for `qryX`).
    DataSource(const QString& objectName, DataSet* dataSet, QObject* parent);
    ~DataSource() override;

    /// Switches to another data set (nullptr for none); emits dataSetChanged() and reset().
    void setDataSet(DataSet* dataSet);
    /// The data set, or nullptr (also while the source is disabled).
    DataSet* dataSet() const;
    /// The data set whatever the enabled flag says.
    DataSet* boundDataSet() const { return m_dataSet; }

    bool isEnabled() const { return m_enabled; }
    /// Disabling detaches the views (they see no data set) until the source is enabled again.
    void setEnabled(bool enabled);

    /// State of the data set; Inactive when there is none.
    DataSet::State state() const;

    /// The data source's own part in a post of its data set, for the form that shows the row:
    /// `updateData` runs just before the row is written (before the data set's before-post hook)
    /// and may set fields or throw to stop the post; `afterPost` runs right after the row is
    /// written (before the data set's after-post hook), inside the caller's transaction if there
    /// is one, and may throw, which the caller of post() sees. Neither runs while the source is
    /// disabled. Sources run in the order they were attached to the data set.
    DataSet::Handler onUpdateData;
    DataSet::Handler onAfterPost;

    /// A check of an editor showing the row: it returns what the editor holds that is not a
    /// value of its field, with the field's name ("Due Date: '31/2/2024' is not a date"), or an
    /// empty text. While a check of an enabled source finds something, a post of the data set is
    /// refused with the messages (ty3::InputError) and an edit counts as modified, so that moving
    /// to another row or saving does not pass over it. The check goes with its owner.
    void addEntryCheck(QObject* owner, std::function<QString()> check);
    /// What the checks find, one message per editor.
    QStringList entryProblems() const;

    /// A hand-over of an editor showing the row that keeps what is typed to itself until it is
    /// done (a grid's cell being edited): every post of the data set first runs it, so that the
    /// row takes what the editor holds. It may throw (ty3::InputError naming the field) to refuse
    /// the post. Goes with its owner.
    void addEntryCommit(QObject* owner, std::function<void()> commit);
    /// Runs the hand-overs, in the order they were added.
    void commitEntries();

signals:
    void dataSetChanged(ty3::DataSet* dataSet);
    void stateChanged(ty3::DataSet::State state);
    void aboutToReset();
    void reset();
    void aboutToInsertRow(int row);
    void rowInserted(int row);
    void aboutToRemoveRow(int row);
    void rowRemoved(int row);
    void rowChanged(int row);
    void currentRowChanged(int row);
    void fieldChanged(int fieldIndex);
    /// The data change event: the current row moved or was re-read (fieldIndex -1), or one of its
    /// fields was set (its index).
    void dataChanged(int fieldIndex);
    void opened();
    void closed();
    void posted();
    void cancelled();
    void deleted();

private:
    void connectDataSet();
    void disconnectDataSet();

    struct EntryCheck {
        QPointer<QObject> owner;
        std::function<QString()> check;
    };

    QPointer<DataSet> m_dataSet;
    QList<QMetaObject::Connection> m_connections;
    QList<EntryCheck> m_entryChecks;
    struct EntryCommit {
        QPointer<QObject> owner;
        std::function<void()> commit;
    };
    QList<EntryCommit> m_entryCommits;
    bool m_enabled = true;
};

} // namespace ty3
