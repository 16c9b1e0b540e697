#pragma once

#include "common/details/Details_CustomList.h"

#include <QString>

/// The "Links" page: the hyperlinks of a record, edited in place, and Go, which opens the current
/// one as the desktop opens web and mail addresses and documents. A link that would start a
/// program is never opened.
class TfrmDetails_Links : public TfrmDetails_CustomList {
    Q_OBJECT
public:
    TfrmDetails_Links();
    ~TfrmDetails_Links() override;

    /// Opens the current row's link; tells the user when it is refused or cannot be opened.
    void actGoExecute();

    /// What Go opens for a link (trimmed): "mailto:" is put in front of a mail address written
    /// without it (an at sign, and neither a slash nor a backslash); empty for an empty link.
    static QString LinkTarget(const QString& AHyperlink);

    QAction* actGo;

protected:
    void updateActions(bool AHasRows) override;
};
