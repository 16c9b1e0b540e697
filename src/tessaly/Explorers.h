#pragma once

#include "common/ExplorerTemplate.h"

#include <QHash>
#include <QWidget>

#include <functional>

class QActionGroup;
class QTextBrowser;

namespace ty3 {
class DataSet;
class TreeRows;
} // namespace ty3

/// How a node reaches the rest of the program: selecting a record in its area, and opening a
/// record in its editor, each by the record's ID; false when nothing was found or opened. The
/// program installs its record routing here; until then a record is selected in the main data
/// module's list of its kind and opened through the editor registry.
struct TExplorerRouting {
    std::function<bool(int AID)> locate;
    std::function<bool(int AID)> open;
};
void TY3_Explorer_SetRouting(TExplorerRouting ARouting);
bool TY3_Explorer_Locate(int AID);
bool TY3_Explorer_Open(int AID);

/// What a tree shows for a machine without a description: what else tells it apart, in
/// brackets: its name, else its bar code, its serial number or its type ("(PC-0042)",
/// "(bar code 00001234)"), else "(no description)".
QString TY3_Explorer_BlankMachineText(const QString& AName, const QString& ABarcode,
                                      const QString& ASerial, const QString& AType);

/// An explorer over one of dmExplorer's lists. A click on a node selects its record (Click), a
/// double-click opens it (DblClick); both act on the current node.
class TfrmExplorerList : public TfrmExplorer {
    Q_OBJECT
public:
    /// The current node's key, ID (the record it stands for) and type word.
    QVariant CurrentKey() const;
    QVariant CurrentID() const;
    QString CurrentType() const;

    virtual void treeExplorerClick() = 0;
    virtual void treeExplorerDblClick() = 0;

protected:
    TfrmExplorerList(const QString& AName, const QString& ASection, ty3::DataSet* ADataSet,
                     const QString& AKeyField, const QString& AParentField);
    /// Opens the current node's record in the editor of its type word, under the busy cursor.
    void openCurrentAs(const QString& AType);
};

/// An explorer whose machines show by name or by description ("Show Name", "Show Description");
/// choosing either rebuilds the list's query and keeps the selected node.
class TfrmExplorerNamed : public TfrmExplorerList {
    Q_OBJECT
public:
    QAction* radName;
    QAction* radDesc;

    void radNameClick();
    void radDescClick();
    /// The query text for the current choice.
    QString TreeSql() const;
    /// The query text for a choice.
    virtual QString SqlFor(bool AShowName) const = 0;
    /// Rebuilds the query and the tree, keeping the selected node.
    void RebuildTree();

protected:
    TfrmExplorerNamed(const QString& AName, const QString& ASection, ty3::DataSet* ADataSet,
                      const QString& AKeyField, const QString& AParentField);

private:
    /// The text of a machine node without a description (while descriptions are shown).
    QString blankText(const ty3::TreeRows& ARows, int ARow);

    QActionGroup* m_group;
    // The texts of the machines without a description, read once a build shows one.
    QHash<qint64, QString> m_blankMachines;
    bool m_blankMachinesRead = false;
};

class TfrmExplorer_Networks : public TfrmExplorerNamed {
    Q_OBJECT
public:
    TfrmExplorer_Networks();
    static QString Sql(bool AShowName);
    QString SqlFor(bool AShowName) const override;
    void treeExplorerClick() override;
    void treeExplorerDblClick() override;
};

class TfrmExplorer_Machines : public TfrmExplorerNamed {
    Q_OBJECT
public:
    TfrmExplorer_Machines();
    static QString Sql(bool AShowName);
    QString SqlFor(bool AShowName) const override;
    void treeExplorerClick() override;
    void treeExplorerDblClick() override;
};

/// The trees that start fully collapsed each time they are shown.
class TfrmExplorerCollapsing : public TfrmExplorerList {
    Q_OBJECT
protected:
    using TfrmExplorerList::TfrmExplorerList;
    void showEvent(QShowEvent* event) override;
};

class TfrmExplorer_Software : public TfrmExplorerCollapsing {
    Q_OBJECT
public:
    TfrmExplorer_Software();
    void treeExplorerClick() override;
    void treeExplorerDblClick() override;
};

class TfrmExplorer_Contacts : public TfrmExplorerCollapsing {
    Q_OBJECT
public:
    TfrmExplorer_Contacts();
    void treeExplorerClick() override;
    void treeExplorerDblClick() override;
};

class TfrmExplorer_Activity : public TfrmExplorerCollapsing {
    Q_OBJECT
public:
    TfrmExplorer_Activity();
    void treeExplorerClick() override;
    void treeExplorerDblClick() override;
};

/// The diagram of how the kinds of record relate: the page "Object Diagram/Object Diagram.htm"
/// in the program's folder, in a window of its own that frees itself when closed.
class TfrmHeirarchy : public QWidget {
    Q_OBJECT
public:
    TfrmHeirarchy();
    /// The page's file.
    static QString PagePath();
    /// Opens a new window, centred on the screen.
    static TfrmHeirarchy* Execute();

    QTextBrowser* webHeirarchy;
};

/// Registers the explorers as the explorers of their areas (keeping the areas' other forms).
void TY3_RegisterExplorers();
