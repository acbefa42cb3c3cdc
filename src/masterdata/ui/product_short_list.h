#pragma once
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>

class GridFilterModel;
class GridView;
class QTableView;
class QueryResult;
class RowModel;

// Txspx (商品选择): the products a quick entry matched when it found more
// than one. It stays on top without blocking its caller, so the caller's
// window remains usable beside it. A double click, Enter or "+" picks the
// current product: the list closes, then hands the code to the caller's
// callback. Esc or 退出 closes it without a pick. One list serves every
// caller (the order and the trade documents), each showing it on its own
// matches and callback.
class Txspx : public QWidget
{
    Q_OBJECT
public:
    // The one list, made on first use over the main window when there is one.
    static Txspx *instance();
    explicit Txspx(QWidget *parent = nullptr);
    ~Txspx() override;

    // Lists the products matching `typed` (ProductSearch) and shows the list;
    // a pick calls `onPick` with the code. A list already open is reused with
    // the new matches and callback. Closing forgets the callback; while the
    // list is open the callback must stay safe to call (a caller window that
    // may close first guards itself, e.g. through a QPointer).
    void showMatches(const QString &typed, std::function<void(const QString &code)> onPick);

    QTableView *view() const;
    RowModel *model() const { return m_model; }
    // The row under the cursor, -1 when there is none.
    int currentRow() const;

public Q_SLOTS:
    // Picks the current product; nothing without one.
    void pickCurrent();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QueryResult *m_rows = nullptr;
    RowModel *m_model = nullptr;
    GridFilterModel *m_filter = nullptr;
    GridView *m_view = nullptr;
    std::function<void(const QString &)> m_onPick;
};
