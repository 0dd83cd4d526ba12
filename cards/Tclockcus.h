#pragma once

#include "RecordQuery.h"

#include <QWidget>

class Connection;
class DatasetGrid;
class QToolButton;
class RecordQueryModel;

// The card assignment screen: a grid of the employees in which their time-card numbers (and
// numbers and names) are edited, rows added and deleted, and all changes saved together.
class Tclockcus : public QWidget {
    Q_OBJECT
public:
    Tclockcus(Connection& connection, QWidget* parent);
    ~Tclockcus() override;

    QToolButton* sbinsert;         // "新增": a new employee row
    QToolButton* sbdelete;         // "刪除": deletes the current employee row
    QToolButton* sbpost;           // "存檔": saves every change
    RecordQuery emp_adoq;          // the employees, written back in one batch
    RecordQueryModel* DataSource1; // the employees' columns that the grid shows
    DatasetGrid* DBGrid1;          // the grid of the employees

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void sbinsertClick();
    void sbdeleteClick();
    void sbpostClick();

    bool placed_ = false;
};
