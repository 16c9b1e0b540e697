#pragma once

#include "common/details/Details_CustomList.h"

/// The "Custom" page: the custom fields of a record, their values edited in place.
class TfrmDetails_Custom : public TfrmDetails_CustomList {
    Q_OBJECT
public:
    TfrmDetails_Custom();
    ~TfrmDetails_Custom() override;
};

/// Registers TfrmDetails_Custom and TfrmDetails_Links as the pages of the "Custom" and "Links"
/// tabs of every tabbed pane and editor.
void TY3_RegisterCustomPages();
