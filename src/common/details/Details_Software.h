#pragma once

#include "common/DetailsTemplate.h"
#include "common/details/DetailsSupport.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace ty3 {
class DataSet;
class DateBox;
class LookupCombo;
} // namespace ty3

/// The page of a software product, on the Software pane and in the product editor: publisher,
/// product name, version, platform and the end of its support contract. The description, shown
/// in a band across the top and in every list, is always the product name, a blank and the
/// version; it is made while the row is posted. A new product writes "New software" with it
/// when the Options ask for it.
class TfrmDetails_Software : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Software(QWidget* parent = nullptr);
    ~TfrmDetails_Software() override;

    /// "Office" and "2000" make "Office 2000"; an empty version leaves the blank after the name.
    static QString DescriptionFor(const QVariant& AProduct, const QVariant& AVersion);

    void srcItemUpdateData(ty3::DataSet& ADataSet);
    void srcItemAfterPost(ty3::DataSet& ADataSet);
    void srcItemDataChange();

    QLabel* labDescription;
    QLabel* lblID;
    QLineEdit* ebProduct;
    ty3::LookupCombo* ebPublisher;
    QLineEdit* ebVersion;
    QLineEdit* ebPlatform;
    ty3::DateBox* dteContractExpirey;
    QPlainTextEdit* rchNotes;

private:
    ty3::details::PendingJournal m_journal;
};
