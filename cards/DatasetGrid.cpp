/*
 * A table view that keeps its current cell and a RecordQuery's current row in step in both
 * directions. Model resets, inserts and removes move the view onto the query's row; a row change
 * made in the view moves the query, unless following_ shows that the view is only following. The
 * delegate stores each editor it opens in editor_, and commitOpenEditor or discardOpenEditor act
 * on that editor. Esc, Insert, Down on the last row and Ctrl+Delete act on the query instead of
 * the view.
 */
#include "DatasetGrid.h"

#include "EventGuard.h"
#include "RecordQuery.h"
#include "RecordQueryModel.h"
#include "UserDialogs.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

// Cell editors that take no more than the column's width of text.
class LimitedTextDelegate : public QStyledItemDelegate {
public:
    // opened is called with every editor this delegate creates, so that the owner can remember the
    // editor.
    LimitedTextDelegate(int maxLength, std::function<void(QWidget*)> opened, QObject* parent)
        : QStyledItemDelegate(parent)
        , maxLength_(maxLength)
        , opened_(std::move(opened))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Only line edits get the limit; any other editor is returned unchanged.
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(maxLength_);
        opened_(editor);
        return editor;
    }

private:
    int maxLength_;
    std::function<void(QWidget*)> opened_;
};

} // namespace

DatasetGrid::DatasetGrid(RecordQuery& query, RecordQueryModel& model, int maxTextLength, QWidget* parent)
    : QTableView(parent)
    , query_(query)
{
    setModel(&model);
    // The delegate is a child of the grid. Its callback keeps the newest editor in editor_, which
    // the commit and discard methods use later.
    auto* delegate = new LimitedTextDelegate(
        maxTextLength, [this](QWidget* editor) { editor_ = editor; }, this);
    setItemDelegate(delegate);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setFixedWidth(14);

    model.setErrorReporter([](const std::exception& error) { showStandardError(QString::fromUtf8(error.what())); });
    // After a reset or a row insert or removal, the view's current row can differ from the
    // query's, so the view is moved back onto the query's row.
    connect(&model, &QAbstractItemModel::modelReset, this, [this] { followQueryRow(); });
    connect(&model, &QAbstractItemModel::rowsInserted, this, [this] { followQueryRow(); });
    connect(&model, &QAbstractItemModel::rowsRemoved, this, [this] { followQueryRow(); });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guarded([this](const QModelIndex& current, const QModelIndex&) { rowLeft(current); }));
    // Esc in a cell editor abandons the whole row, not only the cell.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            guarded([this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache)
                    query_.cancel();
            }));
}

void DatasetGrid::followQueryRow()
{
    // A closed or empty query has no row for the view to follow.
    if (!query_.isOpen() || query_.rowCount() == 0)
        return;
    // setCurrentIndex emits currentRowChanged. With the flag set, rowLeft returns at once, so the
    // query is not moved a second time. The column stays the same, and becomes 0 when there is no
    // current index (column -1).
    following_ = true;
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model()->index(query_.currentRow(), column));
    following_ = false;
}

void DatasetGrid::rowLeft(const QModelIndex& current)
{
    // An invalid index, as when the view loses its current cell, gives no row to move to.
    if (following_ || !current.isValid())
        return;
    query_.moveTo(current.row());
    // Leaving an empty new row removes it, which can leave the grid one row off the query's.
    if (currentIndex().row() != query_.currentRow())
        followQueryRow();
}

void DatasetGrid::commitOpenEditor()
{
    // editor_ is never cleared here, so it can still point to an editor that has closed. Checking
    // the state makes sure an editor is open.
    if (editor_ && state() == QAbstractItemView::EditingState) {
        QWidget* editor = editor_;
        // The editor's text is written into the model first. NoHint then closes the editor without
        // moving to another cell or reverting.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DatasetGrid::discardOpenEditor()
{
    // The editor is closed without commitData, so its text is dropped.
    if (editor_ && state() == QAbstractItemView::EditingState)
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
}

void DatasetGrid::keyPressEvent(QKeyEvent* event)
{
    const bool editing = state() == QAbstractItemView::EditingState;
    // Outside an editor, Esc cancels the query's changes. Inside an editor, Esc goes to the
    // delegate's closeEditor handler.
    if (!editing && event->key() == Qt::Key_Escape) {
        runGuarded([this] { query_.cancel(); });
        return;
    }
    if (!editing && event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
        runGuarded([this] { query_.insert(); });
        return;
    }
    // Down from the last row, also from its open cell editor, appends a row; a new row that
    // was left empty gets none below it.
    if (event->key() == Qt::Key_Down && query_.isOpen() &&
        (query_.rowCount() == 0 || currentIndex().row() == query_.rowCount() - 1)) {
        runGuarded([this] {
            commitOpenEditor();
            // A row is appended unless the current row is already a new row that nothing was typed
            // into. For example, pressing Down twice on the last row gives one new row, not two.
            if (query_.state() != RecordQuery::State::Insert || query_.isModified())
                query_.append();
        });
        return;
    }
    if (!editing && event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
        runGuarded([this] {
            // The row is removed only when the user confirms.
            if (UserDialogs::current().confirm(this, QStringLiteral("Delete record?"), applicationTitle()))
                query_.remove();
        });
        return;
    }
    QTableView::keyPressEvent(event);
}
