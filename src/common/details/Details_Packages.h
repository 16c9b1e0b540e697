#pragma once

#include "common/DetailsTemplate.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

/// The page of a software package's columns, on the template editor's package pane and in the
/// package editor: its number, its name and its notes.
class TfrmDetails_Packages : public TfrmDetails {
    Q_OBJECT
public:
    explicit TfrmDetails_Packages(QWidget* parent = nullptr);

    void srcItemDataChange();

    QLabel* lblID;
    QLineEdit* edtDescription;
    QPlainTextEdit* rchNotes;
};
