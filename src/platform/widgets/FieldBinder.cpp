/*
 * Ties single editor widgets to one field of a data source's current row. Each FieldLink listens
 * to the source's signals and calls update, which asks the subclass to show the value and to be
 * writable or read-only. The subclasses connect their widget's edit signals to write, which sets
 * the field inside guard. The m_showing and m_writing flags keep a value being shown from being
 * written back, and keep a write from showing itself again. Text that is not yet a value goes
 * through entryPending and is reported by the entry check registered with the source.
 */
#include "platform/widgets/FieldBinder.h"

#include "platform/data/DataSource.h"
#include "platform/ui/Handler.h"
#include "platform/widgets/CharLimit.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/EntryMark.h"
#include "platform/widgets/LookupCombo.h"
#include "platform/widgets/NumberBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <utility>

namespace ty3 {

namespace {

// An invalid QVariant and a valid one holding null both count as no value.
bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// No value shows as an empty string, so an empty box and a Null field compare equal in holds.
QString textOf(const QVariant& value)
{
    return isNull(value) ? QString() : value.toString();
}

class LineEditLink final : public FieldLink {
public:
    LineEditLink(DataSource* source, const QString& field, QLineEdit* edit)
        : FieldLink(source, field, edit), m_edit(edit)
    {
        // textEdited is emitted only for the user's edits, not for setText in show, so showing a
        // value never writes it.
        connect(edit, &QLineEdit::textEdited, this, [this](const QString& text) {
            // A text too long for the column (pasted) stays in the box, marked, until it is
            // shortened: never cut, never written.
            if (!charLimitProblem(m_edit).isEmpty()) {
                // The row goes into edit, but m_held keeps the last good value. A later same-row
                // update with that value finds holds true and a pending problem, so the long text
                // stays in the box.
                entryPending();
                return;
            }
            m_held = text;
            write(text);
        });
    }

protected:
    void show(const QVariant& value) override
    {
        const QString text = textOf(value);
        m_held = text;
        // Setting the same text is skipped because setText also moves the cursor to the end and
        // clears the undo history.
        if (text != m_edit->text())
            m_edit->setText(text);
        // A text longer than the box shows its start, unless the user is at work in it; one that
        // fits keeps the cursor at its end, where typing goes on. (Setting the width limit puts
        // the cursor at the end again: this runs on every showing.)
        constexpr int kTextMargins = 8;
        // For example, a box whose contents are 200 px wide treats text wider than 192 px as too
        // long and shows it from its start.
        if (!m_edit->hasFocus() && m_edit->fontMetrics().horizontalAdvance(text) >
                                       m_edit->contentsRect().width() - kTextMargins)
            m_edit->setCursorPosition(0);
    }
    void setWritable(bool writable) override { m_edit->setReadOnly(!writable); }
    void fieldsChanged() override
    {
        const DataSet::Field* f = field();
        // No field, or a field without a positive width, passes 0.
        setCharLimit(m_edit, f && f->width > 0 ? f->width : 0);
    }
    QString pendingProblem() const override { return charLimitProblem(m_edit); }
    bool holds(const QVariant& value) const override { return textOf(value) == m_held; }
    void markPending() override { markEntry(m_edit, charLimitProblem(m_edit)); }

private:
    QLineEdit* m_edit;
    QString m_held; // the value behind the box: the last one shown or written
};

class MemoLink final : public FieldLink {
public:
    MemoLink(DataSource* source, const QString& field, QPlainTextEdit* edit)
        : FieldLink(source, field, edit), m_edit(edit)
    {
        // textChanged is also emitted by setPlainText in show, so isShowing keeps shown values
        // from being written; a read-only box writes nothing.
        connect(edit, &QPlainTextEdit::textChanged, this, [this] {
            if (!isShowing() && !m_edit->isReadOnly())
                write(m_edit->toPlainText());
        });
    }

protected:
    void show(const QVariant& value) override
    {
        const QString text = isNull(value) ? QString() : value.toString();
        if (text != m_edit->toPlainText())
            m_edit->setPlainText(text);
    }
    void setWritable(bool writable) override { m_edit->setReadOnly(!writable); }

private:
    QPlainTextEdit* m_edit;
};

class CheckLink final : public FieldLink {
public:
    CheckLink(DataSource* source, const QString& field, QCheckBox* box, QString checkedValue,
              QString uncheckedValue)
        : FieldLink(source, field, box), m_box(box), m_checked(std::move(checkedValue)),
          m_unchecked(std::move(uncheckedValue))
    {
        // clicked comes only from the user, never from setChecked in show. Boolean fields get a
        // bool, Integer fields 1 or 0, and any other type one of the two texts ("True" or "False"
        // by default).
        connect(box, &QCheckBox::clicked, this, [this](bool on) {
            const DataSet::Field* f = this->field();
            if (!f)
                return;
            switch (f->type) {
            case FieldType::Boolean:
                write(on);
                break;
            case FieldType::Integer:
                write(on ? 1 : 0);
                break;
            default:
                write(on ? m_checked : m_unchecked);
            }
        });
    }

protected:
    void show(const QVariant& value) override
    {
        bool on = false;
        if (!isNull(value)) {
            // A text checks the box only when it equals the checked text, ignoring case ("TRUE"
            // with the default). Any other text, the unchecked one included, leaves it unchecked.
            // Other types go by QVariant::toBool.
            if (value.typeId() == QMetaType::QString)
                on = value.toString().compare(m_checked, Qt::CaseInsensitive) == 0;
            else
                on = value.toBool();
        }
        m_box->setChecked(on);
    }
    void setWritable(bool writable) override { m_box->setEnabled(writable); }

private:
    QCheckBox* m_box;
    QString m_checked;
    QString m_unchecked;
};

class DateLink final : public FieldLink {
public:
    DateLink(DataSource* source, const QString& field, DateBox* box)
        : FieldLink(source, field, box), m_box(box)
    {
        connect(box, &DateBox::dateEdited, this, [this](const QDate& date) {
            // An emptied box (invalid date) writes Null.
            if (!date.isValid()) {
                write(QVariant());
                return;
            }
            // A date box changes the day; a time of day the field held stays.
            const DataSet* ds = dataSet();
            // The old time comes from the field's current value. A field holding 14:30 on some day
            // keeps 14:30 on the new day, and a Null field gets midnight.
            const QVariant old = ds && this->field() ? ds->value(fieldName()) : QVariant();
            const QTime time = isNull(old) ? QTime(0, 0) : old.toDateTime().time();
            write(QDateTime(date, time));
        });
        // Every keystroke checks the box's text. Text that is not acceptable only puts the row
        // into edit and writes nothing.
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (!m_box->isAcceptable())
                entryPending();
        });
    }

protected:
    void show(const QVariant& value) override
    {
        m_box->setDate(isNull(value) ? QDate() : value.toDate());
    }
    void setWritable(bool writable) override { m_box->setReadOnly(!writable); }
    QString pendingProblem() const override { return m_box->problem(); }
    bool holds(const QVariant& value) const override
    {
        // Only the date part is compared, matching what show puts into the box.
        return (isNull(value) ? QDate() : value.toDate()) == m_box->date();
    }
    void markPending() override { markEntry(m_box, m_box->problem()); }

private:
    DateBox* m_box;
};

class NumberLink final : public FieldLink {
public:
    NumberLink(DataSource* source, const QString& field, NumberBox* box)
        : FieldLink(source, field, box), m_box(box)
    {
        connect(box, &NumberBox::valueEdited, this, [this](const QVariant& v) { write(v); });
        connect(box, &QLineEdit::textEdited, this, [this] {
            if (!m_box->isAcceptable())
                entryPending();
        });
    }

protected:
    void show(const QVariant& value) override { m_box->setValue(value); }
    void setWritable(bool writable) override { m_box->setReadOnly(!writable); }
    void fieldsChanged() override
    {
        // The box reads what its column holds: an amount, a whole number or a number.
        const DataSet::Field* f = field();
        const FieldType type = f ? f->type : FieldType::Unknown;
        // Money fields read as Money, Integer as WholeNumber, any other type or a missing field as
        // Number.
        m_box->setKind(type == FieldType::Money     ? NumberBox::Kind::Money
                       : type == FieldType::Integer ? NumberBox::Kind::WholeNumber
                                                    : NumberBox::Kind::Number);
        // And no number outside the column's own bounds (a rate's per cent).
        if (f && f->range) {
            m_box->setRange(f->range->least, f->range->most);
            m_rangeOfField = true;
        } else if (std::exchange(m_rangeOfField, false)) {
            m_box->clearRange();
        }
    }
    QString pendingProblem() const override { return m_box->problem(); }
    bool holds(const QVariant& value) const override
    {
        const QVariant held = m_box->value();
        // Null matches only Null. Money boxes compare through Money::fromVariant, other kinds as
        // doubles.
        if (isNull(value) || isNull(held))
            return isNull(value) && isNull(held);
        if (m_box->isMoney())
            return Money::fromVariant(value) == Money::fromVariant(held);
        return value.toDouble() == held.toDouble();
    }
    void markPending() override { markEntry(m_box, m_box->problem()); }

private:
    NumberBox* m_box;
    bool m_rangeOfField = false; // the box's range is the field's
};

class PickListLink final : public FieldLink {
public:
    PickListLink(DataSource* source, const QString& field, QComboBox* combo)
        : FieldLink(source, field, combo), m_combo(combo)
    {
        // With NoInsert, typed text goes to the field without being added to the combo's items.
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
            // As a line box: a text too long for the column waits, marked, to be shortened.
            if (!charLimitProblem(m_combo->lineEdit()).isEmpty()) {
                entryPending();
                return;
            }
            m_held = text;
            write(text);
        });
        // activated is emitted when the user picks an item; its text is held and written just as
        // typed text is.
        connect(combo, &QComboBox::activated, this, [this](int index) {
            m_held = m_combo->itemText(index);
            write(m_held);
        });
    }

protected:
    void show(const QVariant& value) override
    {
        const QString text = textOf(value);
        m_held = text;
        if (text != m_combo->currentText())
            m_combo->setEditText(text);
    }
    QString pendingProblem() const override { return charLimitProblem(m_combo->lineEdit()); }
    bool holds(const QVariant& value) const override { return textOf(value) == m_held; }
    void markPending() override
    {
        markEntry(m_combo->lineEdit(), charLimitProblem(m_combo->lineEdit()));
    }
    void setWritable(bool writable) override
    {
        // The line edit is made read-only and the combo disabled, so neither typing nor picking
        // can change the value.
        m_combo->lineEdit()->setReadOnly(!writable);
        m_combo->setEnabled(writable);
    }
    void fieldsChanged() override
    {
        const DataSet::Field* f = field();
        setCharLimit(m_combo->lineEdit(), f && f->width > 0 ? f->width : 0);
    }

private:
    QComboBox* m_combo;
    QString m_held; // the value behind the box: the last one shown or written
};

class LookupLink final : public FieldLink {
public:
    LookupLink(DataSource* source, const QString& field, LookupCombo* combo, DataSource* list,
               QString listField, QString listKeyField)
        : FieldLink(source, field, combo), m_combo(combo), m_list(list),
          m_listField(std::move(listField)), m_listKeyField(std::move(listKeyField))
    {
        connect(combo, &LookupCombo::keyEdited, this, [this](const QVariant& key) { write(key); });
        // Every change to the list source refills the entries. m_list is a QPointer, so after the
        // list is destroyed fill shows no entries.
        if (list) {
            for (auto signal : {&DataSource::reset, &DataSource::opened, &DataSource::closed})
                connect(list, signal, this, [this] { fill(); });
            connect(list, &DataSource::dataSetChanged, this, [this] { fill(); });
            connect(list, &DataSource::rowInserted, this, [this] { fill(); });
            connect(list, &DataSource::rowRemoved, this, [this] { fill(); });
            connect(list, &DataSource::rowChanged, this, [this] { fill(); });
            // A box is a user of a list read on first use; a list that cannot be read is told
            // of and shown empty.
            if (DataSet* ds = list->dataSet(); ds && ds->isOpenOnUse() && !ds->isOpen())
                guard([ds] { ds->openForUse(); });
        }
        fill();
    }

protected:
    void show(const QVariant& value) override { m_combo->setCurrentKey(value); }
    void setWritable(bool writable) override { m_combo->setEnabled(writable); }

private:
    // Missing key or text fields leave the entries empty, and rows whose key is null are skipped.
    // refresh at the end shows the current key again against the new entries.
    void fill()
    {
        QList<QPair<QVariant, QString>> entries;
        const DataSet* ds = m_list ? m_list->dataSet() : nullptr;
        if (ds && ds->isOpen()) {
            const int key = ds->fieldIndex(m_listKeyField);
            const int text = ds->fieldIndex(m_listField);
            if (key >= 0 && text >= 0) {
                for (int r = 0; r < ds->recordCount(); ++r) {
                    // A row being inserted into the list has no key yet.
                    const QVariant k = ds->valueAt(r, key);
                    if (!isNull(k))
                        entries.append({k, ds->valueAt(r, text).toString()});
                }
            }
        }
        m_combo->setEntries(entries);
        refresh();
    }

    LookupCombo* m_combo;
    QPointer<DataSource> m_list;
    QString m_listField;
    QString m_listKeyField;
};

} // namespace

// The link is a child of its editor and is destroyed with it; FieldBinder::add then drops it from
// its list.
FieldLink::FieldLink(DataSource* source, const QString& field, QWidget* editor)
    : QObject(editor), m_source(source), m_field(field), m_editor(editor)
{
    // Without a source nothing is connected, and update shows no value while canWrite keeps the
    // editor read-only.
    if (!source)
        return;
    // Another row, another data set or the edit given up: the editor shows the value. The same
    // row shown again (its state, another field): text being typed in the editor stays.
    const auto again = [this] {
        // While the link writes, the source's signals come back from its own change. Skipping
        // update keeps them from replacing text still being typed.
        if (!m_writing)
            update(false);
    };
    const auto sameRow = [this] {
        if (!m_writing)
            update(true);
    };
    for (auto signal : {&DataSource::reset, &DataSource::opened, &DataSource::closed,
                        &DataSource::cancelled, &DataSource::deleted})
        connect(source, signal, this, again);
    connect(source, &DataSource::posted, this, sameRow);
    connect(source, &DataSource::dataSetChanged, this, again);
    connect(source, &DataSource::stateChanged, this, sameRow);
    connect(source, &DataSource::currentRowChanged, this, again);
    connect(source, &DataSource::rowChanged, this, [this, sameRow](int row) {
        const DataSet* ds = dataSet();
        // A negative row refreshes this editor as the current row does; changes to other rows are
        // ignored.
        if (row < 0 || (ds && row == ds->currentRow()))
            sameRow();
    });
    connect(source, &DataSource::fieldChanged, this, [this, sameRow](int index) {
        const DataSet* ds = dataSet();
        // Only a change to this link's own field shows the value again.
        if (ds && ds->fieldIndex(m_field) == index)
            sameRow();
    });
    // The source's entry checks call entryProblem, which is empty unless the editor holds text
    // that is not a value.
    source->addEntryCheck(this, [this] { return entryProblem(); });
}

FieldLink::~FieldLink() = default;

DataSet* FieldLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

const DataSet::Field* FieldLink::field() const
{
    const DataSet* ds = dataSet();
    const int index = ds ? ds->fieldIndex(m_field) : -1;
    // A closed data set or an unknown field name (index below 0) gives nullptr; otherwise a
    // pointer to the data set's own field entry is returned.
    return index >= 0 ? &ds->field(index) : nullptr;
}

bool FieldLink::canWrite() const
{
    const DataSet* ds = dataSet();
    const DataSet::Field* f = field();
    // Without a row there is nothing to change; typing must not make one.
    return ds && ds->isOpen() && !ds->isReadOnly() && ds->currentRow() >= 0 && f &&
           f->kind == DataSet::FieldKind::Data;
}

void FieldLink::refresh()
{
    update(false);
}

void FieldLink::update(bool keepEntry)
{
    if (!m_editor)
        return;
    // m_showing is set for the whole step so that change signals caused by show are not written.
    // fieldsChanged comes first so that limits and kinds are in place before the value is put in.
    m_showing = true;
    fieldsChanged();
    const DataSet* ds = dataSet();
    const bool hasValue = ds && ds->isOpen() && ds->currentRow() >= 0 && field();
    const QVariant value = hasValue ? ds->value(m_field) : QVariant();
    // The value replaces the editor's text unless all three hold: keepEntry, a pending problem,
    // and an editor that still holds that value.
    if (!keepEntry || pendingProblem().isEmpty() || !holds(value))
        show(value);
    // Writability is worked out again on every update, since each refresh signal may change it.
    setWritable(canWrite());
    m_showing = false;
}

QString FieldLink::caption() const
{
    if (m_editor) {
        // Every label in the editor's window is searched; the first whose buddy is this editor and
        // whose cleaned text is not empty names it, so "&Due Date:" gives "Due Date".
        const QList<QLabel*> labels = m_editor->window()->findChildren<QLabel*>();
        for (const QLabel* label : labels) {
            if (label->buddy() != m_editor)
                continue;
            QString text = label->text();
            text.remove(QLatin1Char('&'));
            text = text.trimmed();
            if (text.endsWith(QLatin1Char(':')))
                text.chop(1);
            if (!text.isEmpty())
                return text;
        }
    }
    return m_field;
}

QString FieldLink::entryProblem() const
{
    if (!m_editor)
        return {};
    const QString problem = pendingProblem();
    if (problem.isEmpty())
        return {};
    // entryProblem is const, but marking changes the widget, so the const is cast away.
    const_cast<FieldLink*>(this)->markPending();
    return caption() + QStringLiteral(": ") + problem;
}

void FieldLink::entryPending()
{
    if (m_showing || m_writing)
        return;
    DataSet* ds = dataSet();
    // Nothing happens while showing or writing, when nothing can be written, or when the row is
    // already in edit.
    if (!ds || !canWrite() || ds->isEditing())
        return;
    m_writing = true;
    guard([&] { ds->edit(); });
    m_writing = false;
}

void FieldLink::write(const QVariant& value)
{
    if (m_showing || m_writing)
        return;
    DataSet* ds = dataSet();
    if (!ds || !canWrite())
        return;
    m_writing = true;
    // When guard returns false, refresh puts the field's stored value back in place of the refused
    // one.
    const bool written = guard([&] { ds->setValue(m_field, value); });
    m_writing = false;
    // A refused value gives way to what the field holds.
    if (!written)
        refresh();
}

FieldBinder::FieldBinder(DataSource* source, QObject* parent) : QObject(parent), m_source(source)
{}

FieldBinder::~FieldBinder() = default;

FieldLink* FieldBinder::add(FieldLink* link)
{
    // The destroyed connection keeps m_links free of links already gone with their editors.
    m_links.append(link);
    connect(link, &QObject::destroyed, this, [this, link] { m_links.removeOne(link); });
    // Refreshing at once makes the editor show the current value and writability as soon as it is
    // bound.
    link->refresh();
    return link;
}

FieldLink* FieldBinder::text(QLineEdit* edit, const QString& field)
{
    return add(new LineEditLink(m_source, field, edit));
}

FieldLink* FieldBinder::memo(QPlainTextEdit* edit, const QString& field)
{
    return add(new MemoLink(m_source, field, edit));
}

FieldLink* FieldBinder::check(QCheckBox* box, const QString& field, const QString& checkedValue,
                              const QString& uncheckedValue)
{
    return add(new CheckLink(m_source, field, box, checkedValue, uncheckedValue));
}

FieldLink* FieldBinder::date(DateBox* box, const QString& field)
{
    return add(new DateLink(m_source, field, box));
}

FieldLink* FieldBinder::number(NumberBox* box, const QString& field)
{
    return add(new NumberLink(m_source, field, box));
}

FieldLink* FieldBinder::pickList(QComboBox* combo, const QString& field, const QStringList& items)
{
    // The items are replaced before the link is made, so show then puts the field's text over
    // them.
    combo->clear();
    combo->addItems(items);
    return add(new PickListLink(m_source, field, combo));
}

FieldLink* FieldBinder::lookup(LookupCombo* combo, const QString& keyField, DataSource* list,
                               const QString& listField, const QString& hint,
                               const QString& listKeyField)
{
    // The hint is set before the link is built, because LookupLink's constructor already fills the
    // combo.
    combo->setEmptyHint(hint);
    return add(new LookupLink(m_source, keyField, combo, list, listField, listKeyField));
}

void FieldBinder::refresh()
{
    for (FieldLink* link : std::as_const(m_links))
        link->refresh();
}

} // namespace ty3
