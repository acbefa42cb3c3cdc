#pragma once
#include "core/db/grid_spec.h"
#include "core/outcome.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class Document;
class RecordSet;

// A button of a document window that moves the document from one stage to
// another (an approval, a payment stage, a reversal). The window makes the
// button from this row and enables it by the flags as stored.
struct DocumentStepButton
{
    QString name;       // what the member's step operation is called by ("deposit", "audit" …)
    QString caption;    // "预收订金"
    QString objectName; // "BitBtn_YY"
    bool visible = true;
    // Whether the step may be taken, from the header as stored (empty map: not stored yet).
    std::function<bool(const QVariantMap &stored)> enabledWhen;
};

// A kind of document described as data: its tables, its number type, the
// columns of its line grid and the few rules of its own. The Document base
// does numbering, loading, browsing, saving, deleting and the transaction of
// a step; the member adds its rules through these hooks.
struct DocumentSpec
{
    QString numberType;  // "XSD", "SKD" …: the counter of NewDocumentNumber
    QString headerTable; // one row per document, found by its ID
    QString linesTable;  // empty: a document without lines
    // The line grid: columns (titles, rights, footers, editors) and the line
    // rules (fieldChanged). Its table is linesTable.
    GridSpec lines;
    // Header fields the window binds, in tab order (the window shows them; the
    // base keeps every column of the header row whether shown or not).
    QStringList headerFields;
    std::vector<DocumentStepButton> steps;

    // ---- Hooks (all optional) ----

    // The header of a document just numbered, before the user types anything
    // (dates, defaults). These values do not count as unsaved edits.
    std::function<void(Document &doc)> newDefaults;
    // After any load (stored or new): member state that follows the document
    // (price level, rates) is set here.
    std::function<void(Document &doc)> afterLoad;
    // Before the save's transaction: the checks with their messages, and the
    // tidying of the rows (lines without a product dropped, totals).
    std::function<Outcome(Document &doc)> prepareSave;
    // Inside the save's transaction, with the header as stored before this
    // save (empty for a new document): a refusal writes nothing. A booked
    // document may restrict what a save may change.
    std::function<Outcome(Document &doc, const QVariantMap &stored)> checkStored;
    // Inside the save's transaction after header and lines are written.
    std::function<Outcome(Document &doc)> afterWrite;
    // Inside the delete's transaction, with the header as stored.
    std::function<Outcome(const Document &doc, const QVariantMap &stored)> canDelete;
    // Whether the customer and the lines of a document may be edited, from the header as stored.
    std::function<bool(const QVariantMap &stored)> editableWhen;

    // ---- Printing ----
    // Whether the document may be printed as it stands, asked before the
    // print's save; a refusal carries what the user reads.
    std::function<Outcome(const Document &doc)> printCheck;
    // The template files printed after the document's own printout with the
    // same data (the settings as they are at that moment); none when empty.
    std::function<QStringList()> extraPrintouts;
};

// The logic of one document window: one header row and its lines, held in
// memory while the user edits them.
//
// Several counters share one database: a save takes its number inside its
// transaction (a number another window saved meanwhile moves on to the next
// free one, see numberNotice()), re-reads the stored document and writes
// nothing when it changed since it was loaded ("当前单据已被其他窗口修改，请重新打开！"),
// then writes header and lines whole. A step saves, re-reads the stored
// header and runs its effects in the same transaction.
class Document : public QObject
{
    Q_OBJECT
public:
    explicit Document(DocumentSpec spec, QObject *parent = nullptr);
    ~Document() override;

    const DocumentSpec &spec() const { return m_spec; }
    DocumentSpec &spec() { return m_spec; }

    // ---- What is shown ----
    bool isLoaded() const { return m_loaded; }
    // Shown but not stored yet: the number is not taken until the first save.
    bool isNew() const { return m_loaded && m_stored.isEmpty(); }
    QString number() const { return m_number; }
    // The header as stored when loaded (empty for a new document).
    const QVariantMap &storedHeader() const { return m_stored; }
    // Whether customer and lines may be changed (spec().editableWhen on the stored header).
    bool isEditable() const;
    // Whether it may be printed now (spec().printCheck; no hook: yes).
    Outcome printCheck() const;
    // The printouts that follow the document's own (spec().extraPrintouts).
    QStringList extraPrintouts() const;

    // ---- Operations ----
    // A new document: the next number of the counter (NewDocumentNumber),
    // moved on past numbers that already have a header row; newDefaults fill
    // the header.
    Outcome newDocument();
    // Shows the document of that number; a number without a header row shows
    // a new document under it. A read error is an error ("读取单据失败：" + the
    // reason), never a new document.
    Outcome load(const QString &number);
    // The number whose counter (the last five characters, four with short
    // numbers) is `delta` away, never below 1; empty when the number has no
    // counter of digits.
    QString neighbourNumber(int delta) const;
    // Re-reads the document shown (after a step, or to drop edits).
    Outcome reload();
    // Shows nothing.
    void clear();

    // Writes header and lines in one transaction. Refusals of prepareSave and
    // checkStored write nothing; a database failure is "保存失败！" with the detail.
    Outcome save();
    // Deletes header and lines (canDelete asked on the stored header inside the transaction).
    Outcome remove();

    // Saves, re-reads the stored header and runs `effects` with it, all in one
    // transaction, then shows the document as stored. A failure of any part
    // writes nothing (the in-memory edits stay) and returns the failure.
    Outcome runStep(const std::function<Outcome(Document &doc, const QVariantMap &stored)> &effects);

    // After a save that had to take another number: "单号已被占用，已改为" + number.
    QString numberNotice() const { return m_numberNotice; }

    // ---- Header ----
    QVariant header(const QString &field) const;
    QString headerText(const QString &field) const;
    double headerNumber(const QString &field) const;
    // Converts to the column's type (a Decimal rounded to its scale); returns
    // whether the value changed. Unknown fields are refused.
    bool setHeader(const QString &field, const QVariant &value);
    const QVariantMap &headerValues() const { return m_header; }

    // ---- Lines ----
    RecordSet *lines() const { return m_lines.get(); }
    int lineCount() const;
    // The lines as they stand, every column by its schema name (for printing).
    QList<QVariantMap> lineRows() const;

    // Edits since the document was shown (header fields or lines).
    bool isUnsaved() const;

    // The stored header of a number, read now (empty when there is none).
    QVariantMap readStoredHeader(const QString &number) const;

Q_SIGNALS:
    // A document was shown (loaded, new, reloaded) or cleared.
    void loaded();
    void headerChanged(const QString &field);
    // isUnsaved() may have changed.
    void editStateChanged();

private:
    Outcome loadNumber(const QString &number, bool asNew);
    Outcome writeInTransaction();
    // Writes the document and runs `effects` (may be empty) in one transaction; shows it as stored after.
    Outcome writeAndThen(const std::function<Outcome(Document &doc, const QVariantMap &stored)> &effects);
    QList<QVariantMap> readStoredLines(const QString &number) const;
    QString freeNumberFrom(const QString &number) const;

    DocumentSpec m_spec;
    std::unique_ptr<RecordSet> m_lines;
    bool m_loaded = false;
    QString m_number;
    QVariantMap m_header;   // every column of the header row
    QVariantMap m_baseline; // the header as shown after loading (unsaved edits compare against it)
    QVariantMap m_stored;   // the header as stored when loaded
    QList<QVariantMap> m_storedLines;
    QString m_numberNotice;
};
