#pragma once

#include "common/DetailsTemplate.h"

#include <QPointer>

class QSplitter;

namespace ty3 {
class GridView;
} // namespace ty3

/// The contents of a software package as the template chooser previews them: its installations
/// in a read-only list on the left and, beside it, the installation page (registered as
/// "TfrmDetails_SoftwareInstalls") on the selected one. Without that page the right side stays
/// empty.
class TfrmDetails_Container_Software_Preview : public TfrmDetails {
    Q_OBJECT
public:
    /// FormCreate: the list, and the inner page when one is registered.
    explicit TfrmDetails_Container_Software_Preview(QWidget* parent = nullptr);
    ~TfrmDetails_Container_Software_Preview() override;

    /// The list and the inner page both show the data set.
    void SetDataSource(ty3::DataSet* ADataset) override;

    /// The inner installation page, nullptr when none is registered.
    TfrmDetails* detailsPage() const { return FDetails; }

    QSplitter* splitPreview;
    ty3::GridView* dxDBGrid;
    QWidget* panDetails;

private:
    QPointer<TfrmDetails> FDetails;
};
