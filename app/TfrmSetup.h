#pragma once

#include "Connection.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class SetupDialogOwner;
class TDataModule1;

// The database setup dialog: shown when the configured database cannot be opened, and at a
// first start for a server. It tests the entered settings with a connection of its own, saves
// them to link.txt and asks its owner to end: the program ends, so that the next start uses them.
class TfrmSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetup(SetupDialogOwner& owner, QWidget* parent = nullptr);
    ~TfrmSetup() override;

    // Creates the dialog as the module's frmSetup and shows it modally.
    static void showFor(TDataModule1& owner);

    QLineEdit* Edit1;                                    // the server's name
    QLineEdit* Edit2;                                    // the database's name
    QLineEdit* Edit3;                                    // the login
    QLineEdit* Edit4;                                    // its password
    QPushButton* btbtnCheck;                             // "確定": tests, saves and ends the program
    QLineEdit* Edit5;                                    // the picture folder
    QLineEdit* Edit6;                                    // the database folder
    QComboBox* ComboBox1;                                // the kind of database: "Access" or "SQL"
    Connection cnnctnTest{QStringLiteral("cnnctnTest")}; // the connection that tests the settings

private:
    void FormCreate();
    void btbtnCheckClick();

    SetupDialogOwner& owner_;
};
