#pragma once

#include "common/details/MachineSubGrids.h"

/// The media of a software product, with the medium page beside the list, on the product's
/// Media tab (in the Software pane and in the product editor). New opens the medium editor on a
/// new medium of the product; the cells are edited in place.
class TfrmDetails_Software_Media : public TfrmMachineSubGrid {
    Q_OBJECT
public:
    explicit TfrmDetails_Software_Media(QWidget* parent = nullptr);

    void actNewExecute();
    void actEditExecute();
    void actDeleteExecute();
};
