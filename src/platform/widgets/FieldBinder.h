#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {

class DataSource;
class DateBox;
class LookupCombo;
class NumberBox;

/// Ties one editor to one field of a data source's current row. Moving the row, re-opening,
/// cancelling or another editor of the same field refresh the editor; editing it puts the data
/// set into edit and sets the field at once, so that a post takes what is shown. The editor is
/// read-only while there is nothing it could write to (no open data set, a read-only one, a
/// lookup or calculated field). A value the data set refuses is shown in the standard error box.
///
/// Text typed into a date or number box that is no value of the field ("31/2/2024") is not
/// written and not thrown away: it puts the row into edit, stays in the editor while the row
/// does, and the post is refused with a message naming the field by its caption ("Due Date:
/// '31/2/2024' is not a date"), the editor marked.
class FieldLink : public QObject {
    Q_OBJECT

public:
    FieldLink(DataSource* source, const QString& field, QWidget* editor);
    ~FieldLink() override;

    DataSource* source() const { return m_source; }
    /// The data set behind the source, or nullptr.
    DataSet* dataSet() const;
    QString fieldName() const { return m_field; }
    QWidget* editor() const { return m_editor; }
    /// The field as the data set declares it; nullptr when it has no such field (or is closed).
    const DataSet::Field* field() const;
    /// Whether a change in the editor can be written now.
    bool canWrite() const;

    /// Shows the field's current value again (text being typed gives way).
    void refresh();

    /// The name messages give the field: the text of the label that names the editor (its
    /// buddy), else the field's name.
    QString caption() const;
    /// "<caption>: <what is wrong>" while the editor holds text that is no value of the field
    /// (and marks the editor); empty otherwise.
    QString entryProblem() const;

protected:
    /// Puts a value into the editor (a Null QVariant when there is none); never writes back.
    virtual void show(const QVariant& value) = 0;
    /// What is wrong with the editor's text when it is no value of the field; empty otherwise.
    virtual QString pendingProblem() const { return {}; }
    /// Whether the editor's last value is `value`: its pending text then stays when the row is
    /// shown again (a state change, another field set).
    virtual bool holds(const QVariant& value) const
    {
        Q_UNUSED(value);
        return false;
    }
    /// Marks the editor as holding no value.
    virtual void markPending() {}
    /// The user typed text that is not a value (yet): the row goes into edit, so that leaving
    /// it or saving meets the text.
    void entryPending();
    virtual void setWritable(bool writable) = 0;
    /// Called when the source's data set or its fields may have changed (maximum lengths).
    virtual void fieldsChanged() {}
    /// Writes what the user entered; the data set goes into edit first.
    void write(const QVariant& value);
    bool isShowing() const { return m_showing; }

private:
    /// Shows the field's value; `keepEntry`: text being typed stays while the value is the one
    /// the editor holds.
    void update(bool keepEntry);

    QPointer<DataSource> m_source;
    QString m_field;
    QPointer<QWidget> m_editor;
    bool m_writing = false;
    bool m_showing = false;
};

/// Binds a form's editors to the fields of one data source, one call per editor:
///     binder.text(ebMake, "Make"); binder.date(deAcquired, "DateAcquired");
/// The links belong to the binder.
class FieldBinder : public QObject {
    Q_OBJECT

public:
    explicit FieldBinder(DataSource* source, QObject* parent = nullptr);
    ~FieldBinder() override;

    DataSource* source() const { return m_source; }

    /// One line of text; it holds at most as many characters as the field's declared width.
    FieldLink* text(QLineEdit* edit, const QString& field);
    /// Plain text over several lines.
    FieldLink* memo(QPlainTextEdit* edit, const QString& field);
    /// A Boolean field, or a text field holding `checkedValue` / `uncheckedValue`.
    FieldLink* check(QCheckBox* box, const QString& field,
                     const QString& checkedValue = QStringLiteral("True"),
                     const QString& uncheckedValue = QStringLiteral("False"));
    /// A date that may be Null.
    FieldLink* date(DateBox* box, const QString& field);
    /// A money field (exact four decimals) or a number field, shown in the box's format.
    FieldLink* number(NumberBox* box, const QString& field);
    /// A text field with suggestions: an editable combo whose items the form gives.
    FieldLink* pickList(QComboBox* combo, const QString& field, const QStringList& items = {});
    /// A key field chosen from another data set: the entries are the `listField` texts of the
    /// list's rows, standing for their `listKeyField`. With an empty list the combo shows `hint`.
    FieldLink* lookup(LookupCombo* combo, const QString& keyField, DataSource* list,
                      const QString& listField = QStringLiteral("Description"),
                      const QString& hint = {}, const QString& listKeyField = QStringLiteral("ID"));

    QList<FieldLink*> links() const { return m_links; }
    void refresh();

private:
    FieldLink* add(FieldLink* link);

    QPointer<DataSource> m_source;
    QList<FieldLink*> m_links;
};

} // namespace ty3
