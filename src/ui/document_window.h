#pragma once
#include "core/outcome.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class Document;
class GridFilterModel;
class GridFooter;
class GridView;
class QBoxLayout;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class RowModel;

// The document window family: one Document (a logic object that owns header,
// lines, numbering, save and steps) bound to widgets. A member builds its
// header boxes on headerArea(), registers each with bindField() and gives
// each step of the document the operation its button runs (setStepAction);
// the base does the rest:
//
// - the number box "Edit_id": a typed number loads when Enter is pressed or
//   the box is left, not at every keystroke; read-only for a user without
//   right "17" (read from the user's own row when the window is shown);
// - bound header boxes write what the user types into the header at once and
//   show every change the logic makes;
// - the line grid ("grid") over the document's lines with the footer sums
//   ("footer"), hidden columns, the column rights (see RowModel), read-only
//   while the document may not be edited; Enter in the grid moves to the next
//   column; the navigator (first, prior, next, last, insert = append at the
//   end, delete without a question);
// - 新增[&A] (F1), 保存[&S], 删除[&D], 设计[&J], 打印[&P], 退出[&E];
// - the step buttons of the document's description, enabled from the header
//   as stored after every load;
// - Ctrl+Up / Ctrl+Down show the neighbouring numbers;
// - openNumber() for other windows (the main window calls it by name).
//
// Any load over unsaved edits (a typed number, browsing, openNumber, 新增)
// first asks "当前还没有保存，是否放弃修改？"; No keeps the edits and the number
// shown. Closing over unsaved edits asks "当前还没有保存，是否关闭当前窗口？".
class DocumentWindow : public QWidget
{
    Q_OBJECT
public:
    // The window owns the document.
    DocumentWindow(const QString &caption, Document *document, QWidget *parent = nullptr);
    ~DocumentWindow() override;

    Document &document() const { return *m_doc; }

    // The longest number the numbering makes: the day (8), an employee code
    // as long as the counters table keeps it (10) and the counter (5).
    static constexpr int longestNumber = 8 + 10 + 5;

    QLineEdit *numberBox() const { return m_number; }
    // Where the member lays out its header boxes (the number box included).
    QWidget *headerArea() const { return m_headerArea; }
    // Below the grid: the member's own boxes and buttons.
    QWidget *bottomArea() const { return m_bottomArea; }
    // The row of the line navigator: a member may add its own boxes after the
    // navigator's buttons, where they take no height of the grid's.
    QHBoxLayout *navigatorRow() const { return m_navigatorRow; }
    // The tool button row (新增 … 退出); a member's own buttons go before 退出.
    void addToolWidget(QWidget *widget);
    QPushButton *toolButton(const char *objectName) const;
    QPushButton *stepButton(const QString &stepName) const;
    const std::vector<QPushButton *> &stepButtons() const { return m_steps; }
    // The operation the button of that step runs (messages, prints and what
    // follows included). A step without one does nothing.
    void setStepAction(const QString &stepName, std::function<void()> action);
    // Runs the step as its button would, when the button is enabled (a key
    // standing for it); false when it is not.
    bool triggerStep(const QString &stepName);

    // Binds a box to a header field: a QLineEdit, QComboBox (its text),
    // QDateEdit, QDateTimeEdit or QPlainTextEdit. What the user types goes
    // into the header at once; the box shows whatever the header holds.
    void bindField(const QString &field, QWidget *box);
    // A line edit with this property set true shows its value as money
    // ("0.00") whenever the user is not typing in it.
    static constexpr const char *moneyProperty = "moneyBox";
    QWidget *fieldBox(const QString &field) const { return m_boxes.value(field.toUpper()); }
    // Shows the header's value again in the bound box.
    void refreshField(const QString &field);

    // The line grid (null for a document without lines).
    GridView *lineView() const { return m_view; }
    RowModel *lineModel() const { return m_model; }
    GridFooter *lineFooter() const { return m_footer; }
    // The line under the cursor, -1 when there is none.
    int currentLine() const;
    void setCurrentLine(int row, const QString &field = QString());
    // Ends an open cell editor, writing what was typed into the line.
    void commitLineEdit();

    // Asks "当前还没有保存，是否放弃修改？" when the document has unsaved edits;
    // true when it may be replaced.
    bool mayDiscardEdits();

public Q_SLOTS:
    // Another window asks for this number: loads it at once (after the question over unsaved edits).
    void openNumber(const QString &number);
    // 新增.
    bool newDocument();
    // 保存: saves and says so; false when nothing was saved (the reason shown).
    bool save();
    // 删除.
    void deleteDocument();
    // Ctrl+Up (+1) / Ctrl+Down (−1).
    void browse(int delta);
    // Enables the step buttons from the header as stored.
    void refreshStageButtons();
    // Navigator insert: a line at the end.
    virtual void insertLine();
    void deleteCurrentLine();

protected:
    // Saves without the success message (a print or step saves first);
    // the failure is shown. The number notice is shown when the number moved.
    bool saveQuietly();
    // Shows a failed outcome (an empty message says nothing).
    static void showFailure(const Outcome &outcome, const QString &caption = QStringLiteral("提示"));

    // ---- Member hooks ----
    // 新增's operation (by default Document::newDocument).
    virtual Outcome createDocument();
    // After 新增 succeeded (focus), and after every load, new or stored.
    virtual void afterNew() {}
    virtual void afterLoad() {}
    // 删除's operation (by default Document::remove).
    virtual Outcome removeDocument();
    // 设计[&J] and 打印[&P].
    virtual void designRequested() {}
    virtual void printRequested() {}
    // A double click on a line.
    virtual void lineActivated(int row) { Q_UNUSED(row); }
    // A key typed anywhere in the window, before the box that has the focus:
    // true when taken. The base takes F1 (新增) and Ctrl+Up / Ctrl+Down.
    virtual bool keyPressed(QKeyEvent *event);
    // Whether the grid and navigator take edits (by default the document's isEditable()).
    virtual bool linesEditable() const;

    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildTools();
    void buildGrid(QVBoxLayout *layout);
    void applyNumberRight();
    void typedNumber();
    bool loadNumber(const QString &number);
    void onLoaded();
    void onHeaderChanged(const QString &field);
    void writeField(const QString &field, const QVariant &value);
    void updateEditState();
    void moveToNextColumn();

    Document *m_doc;
    QLineEdit *m_number = nullptr;
    QWidget *m_headerArea = nullptr;
    QWidget *m_bottomArea = nullptr;
    QHBoxLayout *m_tools = nullptr;
    QHBoxLayout *m_stepRow = nullptr;
    QPushButton *m_exit = nullptr;
    std::vector<QPushButton *> m_steps;
    QHash<QString, std::function<void()>> m_stepActions;
    QHash<QString, QPointer<QWidget>> m_boxes; // upper-case field → box
    RowModel *m_model = nullptr;
    GridFilterModel *m_filter = nullptr;
    GridView *m_view = nullptr;
    GridFooter *m_footer = nullptr;
    std::vector<QToolButton *> m_navigator;
    QHBoxLayout *m_navigatorRow = nullptr;
    int m_refreshing = 0;
    QString m_writing; // the field a box is writing now (its own text stays as typed)
    bool m_loading = false;
    bool m_movePending = false;
};
