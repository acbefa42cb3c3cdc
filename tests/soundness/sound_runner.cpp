/*
 * Runs decoded Op values against the program's real order, receipt, top-up, redemption,
 * points-correction and member-list objects, and checks each step against MoneyModel. run maps an
 * op to a handler. A handler asks the model whether the step must be accepted, snapshots the
 * database, performs the step, then hands both answers to settle. settle counts the step, demands
 * matching acceptance, an unchanged snapshot after a refusal, and model-equals-database after an
 * acceptance. Order and account windows persist across ops in m_windows and m_accountWindows, each
 * with loadedText, the stored rows it last agreed with; a mismatch makes it stale. prepareStore
 * must run before the first op.
 */
#include "soundness/sound_runner.h"

#include "accounts/receipt_document.h"
#include "accounts/redemption_document.h"
#include "accounts/topup_document.h"
#include "core/clock.h"
#include "core/db/database.h"
#include "core/db/record_set.h"
#include "core/session.h"
#include "core/settings.h"
#include "masterdata/member_list.h"
#include "masterdata/points_correction.h"
#include "orders/order_document.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace Soundness {

namespace {

// The payment method names passed both to the model and to the program, so the two agree on which
// steps draw on stored value.
const QString cash = QStringLiteral("现金");
const QString storedValue = QStringLiteral("充值抵扣");
// Picked by index modulo the list size; all three exist in the fixture's store, and prepareStore
// sets the stock of P1 and P2.
const QStringList products = {QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("88")};
// K3 is inserted by prepareStore with empty balance columns, so picking it tests updates that must
// read empty as 0.
const QStringList members = {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")};
// Inserted by prepareStore with 200, 50 and 2.5 points per unit and 5 in stock each.
const QStringList goods = {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")};
// Stage amounts, including zero, a negative amount and a single cent.
const double amounts[] = {0, 100, 250.5, 1000, 5000, -50, 0.01, 99.99};
// With eight amounts there are nine choices: c % 9 below 8 picks from amounts, and 8 takes the
// order's owed QK in cents, e.g. c = 17 gives 17 % 9 = 8, the owed amount.
constexpr int amountChoices = int(std::size(amounts)) + 1; // the last: what the order owes

// Each kind's share of a sequence: stages and receipts, where the money moves, most often.
const char *const kindNames[opKinds] = {
    "order-new",   "order-new",    "order-edit",   "order-save",   "order-stage",     "order-stage",    "order-stage",
    "order-stage", "order-edit",   "order-delete", "receipt-new",  "receipt-new",     "receipt-step",   "receipt-step",
    "topup-new",   "topup-step",   "redemption-new", "redemption-step", "points-correction", "misc", "account-edit"};

// Renders every row of a table, ordered by rowid, as its column values each followed by '|', one
// text line per row. Any change in any column changes the text, so it serves both refusal
// snapshots and window staleness tests.
QString tableText(const QString &table, const QString &where = QString(), const QVariantList &binds = {})
{
    QString s;
    // Only the table and WHERE clause are spliced in, the values are bound; ordering by rowid
    // makes two reads of unchanged rows give identical text.
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT * FROM %1 %2 ORDER BY rowid").arg(table, where), binds);
    while (q.next()) {
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            s += r.value(i).toString() + QLatin1Char('|');
        s += QLatin1Char('\n');
    }
    return s;
}

// The order as stored: what a window that loaded it compares against.
QString orderText(const QString &number)
{
    // Header row then line rows of one order: the text a window records at load and compares later
    // to learn whether someone else changed the order.
    return tableText(QStringLiteral("xsd_zb"), QStringLiteral("WHERE ID = ?"), {number}) +
           tableText(QStringLiteral("xsd_mx"), QStringLiteral("WHERE ID = ?"), {number});
}

// Converts the document's in-memory lines into model lines; rows without a product code are
// skipped, and tracked starts false because the model itself decides whether a booking moves
// stock.
std::vector<OrderLine> linesOf(const OrderDocument &doc)
{
    std::vector<OrderLine> lines;
    for (const QVariantMap &row : doc.lineRows()) {
        if (row.value(QStringLiteral("SPBM")).toString().isEmpty())
            continue;
        lines.push_back({row.value(QStringLiteral("SPBM")).toString(), row.value(QStringLiteral("SL")).toDouble(),
                         row.value(QStringLiteral("JJ")).toDouble(), row.value(QStringLiteral("JE")).toDouble(),
                         row.value(QStringLiteral("MXJF")).toDouble(), false});
    }
    return lines;
}

// QStringList::value yields an empty string past the end, so when one snapshot has more lines the
// first extra line is still reported.
QString firstDifference(const QString &a, const QString &b)
{
    const QStringList la = a.split(QLatin1Char('\n')), lb = b.split(QLatin1Char('\n'));
    for (int i = 0; i < std::max(la.size(), lb.size()); ++i)
        if (la.value(i) != lb.value(i))
            return QStringLiteral("before \"%1\", after \"%2\"").arg(la.value(i), lb.value(i));
    return {};
}

} // namespace

// The double modulo maps a negative kind into range too: kind -1 names the last kind.
QString describe(const Op &op)
{
    return QStringLiteral("%1(a=%2 b=%3 c=%4 d=%5)")
        .arg(QLatin1String(kindNames[((op.kind % opKinds) + opKinds) % opKinds]))
        .arg(op.a)
        .arg(op.b)
        .arg(op.c)
        .arg(op.d);
}

// Draws the same sequence for the same seed, with kinds over the whole range and a, b, c, d in
// 0..4095, the same ranges as the rapidcheck generator.
std::vector<Op> opsFromSeed(quint64 seed, int count)
{
    std::mt19937_64 rng(seed);
    std::uniform_int_distribution<int> kind(0, opKinds - 1), arg(0, 4095);
    std::vector<Op> ops;
    for (int i = 0; i < count; ++i)
        ops.push_back({kind(rng), arg(rng), arg(rng), arg(rng), arg(rng)});
    return ops;
}

namespace Build {
// Kind 0 is order-new: a picks from runOrderNew's customer list, b sets the count and first
// product, c holds two bits of quantity per line.
Op newOrder(int customer, int products, int quantities) { return {0, customer, products, quantities, 0}; }
// Kind 4 is order-stage; b = 4 * s makes b % 4 zero, so the stage is taken as given instead of
// derived from the order's flags.
Op stage(int order, Stage s, Amount amount, bool storedValue, bool secondObject, bool reopen)
{
    // d: method (0 stored value), object (0 a second one), not the clerk, the window reopened (0) or not.
    return {4, order, 4 * int(s), int(amount), (storedValue ? 0 : 1) + (secondObject ? 0 : 3) + 9 + (reopen ? 0 : 54)};
}
// Kind 10 is receipt-new; a = 4 * customer has a % 4 zero, so the customer comes straight from the
// member list (0 K1, 4 % 3 = 1 K2, 8 % 3 = 2 K3), not from an order.
Op receipt(int customer, int pattern, bool storedValue, bool auditNow)
{
    // c = 0 makes c % 3 zero, paying from stored value; an odd d audits right after the save.
    return {10, 4 * customer, pattern, storedValue ? 0 : 1, auditNow ? 1 : 0};
}
// Kind 12 is receipt-step; action becomes b % 3 (0 audit, 1 cancel, 2 delete), c = 1 is not a
// clerk, and d = 0 uses the persistent window.
Op receiptStep(int receipt, int action) { return {12, receipt, action, 1, 0}; }
// a = 0 is K1, b = 2 an amount of 1000, c = 0 no gift, d = 12 gift points zsjf[12 % 9] = 300, and
// (12 / 9) % 3 = 1 audits at once.
Op topUpK1() { return {14, 0, 2, 0, 9 + 3}; }
// Kind 19 is misc, handled by runMemberEdit, where a % 5 = 0 toggles NOFKC.
Op toggleNoNegativeStock() { return {19, 0, 0, 0, 0}; }
// a = 3 selects the two-counter case; c = 0 makes the first counter delete, c = 1 makes it save; b
// = 0 and d = 1 pick the products P1 and P2.
Op twoNewOrders(bool firstDeletes) { return {19, 3, 0, firstDeletes ? 0 : 1, 1}; }
// a = 4 sends runMemberEdit to runAccountEdit, whose even a takes the receipt branch; b picks the
// receipt and c the new customer.
Op receiptNewCustomer(int receipt, int customer) { return {19, 4, receipt, customer, 0}; }
} // namespace Build

// Every table a step may write, each introduced by its name: a refused step must leave this whole
// text unchanged.
QString fullSnapshot()
{
    QString s;
    for (const char *t : {"xsd_zb", "xsd_mx", "bm_kh", "bm_sp", "bm_jfsp", "skd_zb", "skd_mx", "czd_zb", "djf_zb",
                          "djf_mx", "JF_XG", "GG_XZ"})
        s += QLatin1String(t) + QLatin1Char('\n') + tableText(QString::fromLatin1(t));
    return s;
}

// An order window: the logic object a user keeps open, possibly with edits
// not saved yet, possibly stale after another window changed the order.
struct Runner::Window
{
    // Kept across ops, so unsaved edits made by one op are still there when a later op saves or
    // stages the order.
    std::unique_ptr<OrderDocument> doc;
    // orderText at load, or after this window's last accepted save or stage.
    QString loadedText;
};

// Holds the document as the base Document; accountView casts it back to the type it created.
struct Runner::AccountWindow
{
    std::unique_ptr<Document> doc;
    QString loadedText;
    // The tables re-read for loadedText; linesTable is empty for top-ups, which have only the
    // header table czd_zb.
    QString headerTable, linesTable;
};

template <typename D>
struct Runner::AccountView
{
    // Points into the persistent window or into second, whichever the step uses.
    D *doc = nullptr;
    std::unique_ptr<D> second;
    AccountWindow *window = nullptr;
    QString key;
    // Only set for a window: a second object is loaded fresh for the step, so it never starts
    // stale.
    bool stale = false;
};

namespace {
QString accountText(const QString &headerTable, const QString &linesTable, const QString &number)
{
    QString s = tableText(headerTable, QStringLiteral("WHERE ID = ?"), {number});
    if (!linesTable.isEmpty())
        s += tableText(linesTable, QStringLiteral("WHERE ID = ?"), {number});
    return s;
}
} // namespace

// An even pick uses the persistent window for table:number, created and loaded on first use; an
// odd pick loads a separate object that lives only for this step.
template <typename D>
Runner::AccountView<D> Runner::accountView(const QString &headerTable, const QString &linesTable, const QString &number,
                                           int pick)
{
    AccountView<D> v;
    v.key = headerTable + QLatin1Char(':') + number;
    if (pick % 2 == 0) {
        auto &w = m_accountWindows[v.key];
        if (!w) {
            w = std::make_unique<AccountWindow>();
            w->doc = std::make_unique<D>();
            w->doc->load(number);
            w->headerTable = headerTable;
            w->linesTable = linesTable;
            w->loadedText = accountText(headerTable, linesTable, number);
        }
        v.window = w.get();
        // The key starts with the header table, and each header table is used with a single
        // document type, so the object is of type D as made on first use.
        v.doc = static_cast<D *>(w->doc.get());
        // Stale when the stored rows no longer match what this window last agreed with, e.g. after
        // a second object audited the same receipt.
        v.stale = accountText(headerTable, linesTable, number) != w->loadedText;
        return v;
    }
    v.second = std::make_unique<D>();
    v.second->load(number);
    v.doc = v.second.get();
    return v;
}

// A refusal leaves loadedText alone, so a stale window stays stale; a delete drops the window so a
// later pick loads a new one; any other accepted step refreshes loadedText so the window's own
// change does not make it stale.
template <typename D>
void Runner::afterAccountStep(AccountView<D> &view, bool ok, bool deleted)
{
    if (!ok)
        return;
    if (deleted) {
        m_accountWindows.erase(view.key);
        return;
    }
    if (view.window)
        view.window->loadedText =
            accountText(view.window->headerTable, view.window->linesTable, view.doc->number());
}

Runner::Runner() = default;
Runner::~Runner() = default;

// Seeds what the sequences need beyond the fixture: fixed clock, stock for P1 and P2, goods G1 to
// G3, member K3, employee E2 for clerk steps, and the xsd settings, then reads the result into the
// model. Must follow the fixture's SetUp and precede the first run.
void Runner::prepareStore()
{
    Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    Db::execSql(QStringLiteral("UPDATE bm_sp SET KCSL = 6, KCJE = 180 WHERE BM = 'P1'"));
    Db::execSql(QStringLiteral("UPDATE bm_sp SET KCSL = 4, KCJE = 400 WHERE BM = 'P2'"));
    for (const auto &[code, points] : {std::pair{"G1", 200.0}, std::pair{"G2", 50.0}, std::pair{"G3", 2.5}})
        Db::execSql(QStringLiteral("INSERT INTO bm_jfsp (BM, MC, DW, JF, KCSL) VALUES (?, ?, ?, ?, 5)"),
                    {QString::fromLatin1(code), QStringLiteral("礼品") + QString::fromLatin1(code),
                     QStringLiteral("个"), points});
    // A member whose balance columns are empty: every relative update must read them as 0.
    Db::execSql(QStringLiteral("INSERT INTO bm_kh (BM, MC, DH) VALUES ('K3', ?, '13700000000')"),
                {QStringLiteral("王五")});
    Db::execSql(QStringLiteral("INSERT INTO bm_yg (BM, MC, qxqt) VALUES ('E2', ?, '0102')"), {QStringLiteral("店员")});
    // The store's qk setting is fixed to F for every sequence.
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("qk"), QStringLiteral("F"));
    // Stock may not go below 0 until a sequence switches it off.
    App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("NOFKC"), QStringLiteral("T"));
    // The model starts only after every insert, so its starting balances and debts include K3 and
    // the goods.
    startModel();
}

// Reads NOFKC back from the settings so the runner's copy matches whatever the store holds, then
// starts the model from the database.
void Runner::startModel()
{
    Clock::setFixed(QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    m_noNegativeStock =
        App::settings().value(QStringLiteral("xsd"), QStringLiteral("NOFKC"), QStringLiteral("F")) == QLatin1String("T");
    m_model.start();
}

// Switches the session between E2 and 000; refreshUserRow reloads the user's row so the next step
// sees that user's rights. Every caller switches back after the step.
void Runner::asClerk(bool clerk)
{
    App::session().currentUserCode = clerk ? QStringLiteral("E2") : QStringLiteral("000");
    App::session().refreshUserRow();
}

// Empty when every modelled balance matches the database and the debt invariant holds.
QString Runner::check() const
{
    const MoneyState stored = MoneyState::read();
    QStringList d = MoneyState::diff(m_model.state(), stored);
    d << m_model.invariantBroken(stored);
    return d.join(QLatin1Char('\n'));
}

// The one verdict on a step. The step and any refusal are counted before the comparison, and the
// settled hook runs before any check.
QString Runner::settle(const QString &what, bool expectedOk, bool ok, const QString &message, const QString &before)
{
    ++m_steps;
    if (!ok)
        ++m_refusals;
    if (settled)
        settled();
    // Read once per process; set SOUNDNESS_TRACE to print each step's outcome.
    static const bool trace = qEnvironmentVariableIsSet("SOUNDNESS_TRACE");
    if (trace)
        std::fprintf(stderr, "  step %d %s: %s (%s)\n", m_index - 1, qPrintable(what), ok ? "accepted" : "refused",
                     qPrintable(message));
    // A wrong answer is reported with the model diff, which shows what the accepted step did or
    // the refused step failed to do.
    if (expectedOk != ok) {
        QString s = QStringLiteral("%1: expected %2, the program %3 (\"%4\")")
                        .arg(what, QLatin1String(expectedOk ? "accepted" : "refused"),
                             QLatin1String(ok ? "accepted it" : "refused it"), message);
        const QString diff = check();
        if (!diff.isEmpty())
            s += QLatin1Char('\n') + diff;
        return s;
    }
    // An expected refusal must change nothing at all, not just the modelled balances, so the whole
    // snapshot is compared.
    if (!ok) {
        const QString after = fullSnapshot();
        if (after != before)
            return QStringLiteral("%1: refused (\"%2\") but the database changed: %3")
                .arg(what, message, firstDifference(before, after));
        return {};
    }
    const QString diff = check();
    return diff.isEmpty() ? QString() : what + QStringLiteral(": the database differs from the model\n") + diff;
}

// Wraps the pick round the keys, e.g. pick 4097 among 3 keys takes 4097 % 3 = 2; the keys come in
// map order, sorted by number.
QString Runner::pickFrom(int pick, const QStringList &keys) const
{
    return keys.isEmpty() ? QString() : keys.at(pick % keys.size());
}

// Only orders the model knows, so a deleted order can no longer be chosen.
QString Runner::orderNumber(int pick) const
{
    QStringList keys;
    for (const auto &[id, o] : m_model.state().orders)
        keys << id;
    return pickFrom(pick, keys);
}

// Made and loaded on first request for a number, then reused, keeping its edits and its loadedText
// between ops.
Runner::Window *Runner::window(const QString &number)
{
    auto &w = m_windows[number];
    if (!w) {
        w = std::make_unique<Window>();
        w->doc = std::make_unique<OrderDocument>();
        w->doc->readStoreSettings();
        w->doc->load(number);
        w->loadedText = orderText(number);
    }
    return w.get();
}

QString Runner::run(const Op &op)
{
    // Incremented first, so settle's trace shows this op's index as m_index - 1.
    const int index = m_index++;
    if (beforeOp)
        beforeOp(index);
    QString r;
    const QString kind = QLatin1String(kindNames[((op.kind % opKinds) + opKinds) % opKinds]);
    if (kind == QLatin1String("order-new"))
        r = runOrderNew(op);
    else if (kind == QLatin1String("order-edit"))
        r = runOrderEdit(op);
    else if (kind == QLatin1String("order-save"))
        r = runOrderSave(op);
    else if (kind == QLatin1String("order-stage"))
        r = runOrderStage(op);
    else if (kind == QLatin1String("order-delete"))
        r = runOrderDelete(op);
    else if (kind == QLatin1String("receipt-new"))
        r = runReceiptNew(op);
    else if (kind == QLatin1String("receipt-step"))
        r = runReceiptStep(op);
    else if (kind == QLatin1String("topup-new"))
        r = runTopUpNew(op);
    else if (kind == QLatin1String("topup-step"))
        r = runTopUpStep(op);
    else if (kind == QLatin1String("redemption-new"))
        r = runRedemptionNew(op);
    else if (kind == QLatin1String("redemption-step"))
        r = runRedemptionStep(op);
    else if (kind == QLatin1String("points-correction"))
        r = runPointsCorrection(op);
    else if (kind == QLatin1String("account-edit"))
        r = runAccountEdit(op);
    else
        r = runMemberEdit(op);
    if (afterOp)
        afterOp(index);
    // An empty result means the step passed; a failure is prefixed with the op index and its
    // decoded form for reproduction.
    return r.isEmpty() ? r : QStringLiteral("op %1 %2: %3").arg(index).arg(describe(op), r);
}

// ---- Orders ----

QString Runner::runOrderNew(const Op &op)
{
    // K1 appears twice so it is drawn more often; for 999 setCustomer is not called and the header
    // keeps the customer newOrder gave, which then decides walkIn.
    static const QStringList customers = {QStringLiteral("K1"), QStringLiteral("K1"), QStringLiteral("K2"),
                                          QStringLiteral("K3"), QStringLiteral("999")};
    auto w = std::make_unique<Window>();
    w->doc = std::make_unique<OrderDocument>();
    OrderDocument &doc = *w->doc;
    doc.readStoreSettings();
    if (!doc.newOrder())
        return QStringLiteral("新增 failed");
    const QString customer = customers.at(op.a % customers.size());
    if (customer != QLatin1String("999") && !doc.setCustomer(customer))
        return QStringLiteral("the customer could not be chosen");
    // b = 5 places 1 + 5 % 3 = 3 lines starting at product 5 / 3 = 1: P2, 88, P1.
    const int count = 1 + op.b % 3;
    for (int i = 0; i < count; ++i) {
        const int row = doc.placeProduct(products.at((op.b / 3 + i) % products.size()), -1);
        if (row < 0)
            return QStringLiteral("a product could not be placed");
        // Two bits of c per line: c = 10 gives 1 + 10 % 3 = 2 for the first line and 1 + (10 >> 2)
        // % 3 = 3 for the second.
        const int quantity = 1 + (op.c >> (2 * i)) % 3;
        if (quantity != 1)
            doc.editLine(row, QStringLiteral("SL"), quantity);
    }
    const QString before = fullSnapshot();
    // Taken before the save, the lines the save is about to write.
    const std::vector<OrderLine> lines = linesOf(doc);
    const Outcome o = doc.save();
    bool expected = true;
    // The model is asked only after an accepted save; a refused save of a new order stays a
    // mismatch against the default true.
    if (o)
        expected = m_model.saveOrder(doc.number(), doc.headerText(QStringLiteral("KHBM")), lines,
                                     doc.headerText(QStringLiteral("KHBM")) == QLatin1String("999"));
    const QString r = settle(QStringLiteral("save of a new order"), expected, o.ok, o.text(), before);
    // Only a saved order gets a window, filed under the number the save ended with, replacing any
    // older window under that number.
    if (o) {
        w->loadedText = orderText(doc.number());
        m_windows[doc.number()] = std::move(w);
    }
    return r;
}

// Edits only in memory; they stay in the window until a later save or stage commits or drops them.
// Nothing may reach the database, and a booked order must not be left holding an unsaved edit.
QString Runner::runOrderEdit(const Op &op)
{
    const QString number = orderNumber(op.a);
    if (number.isEmpty())
        return {};
    OrderDocument &doc = *window(number)->doc;
    const QString before = fullSnapshot();
    // Includes zero, a negative price and a half-cent price.
    static const double prices[] = {123.45, 0, -10, 89.99, 0.015};
    switch (op.b % 6) {
    case 0: doc.placeProduct(products.at(op.c % products.size()), -1); break;
    case 4: doc.setDoublePoints(!doc.isDoublePoints()); break;
    case 5:
        if (doc.lineCount() > 0)
            doc.editLine(op.c % doc.lineCount(), QStringLiteral("DJ"), prices[op.d % std::size(prices)]);
        break;
    case 1:
        if (doc.lineCount() > 0)
            doc.editLine(op.c % doc.lineCount(), QStringLiteral("SL"), 1 + op.d % 4);
        break;
    case 2: doc.setCustomer(members.at(op.c % members.size())); break;
    case 3:
        // Removal needs more than one line and the spec's acceptRemove hook agreeing.
        if (doc.lineCount() > 1 && doc.spec().lines.acceptRemove &&
            doc.spec().lines.acceptRemove(*doc.lines(), op.c % doc.lineCount()))
            doc.lines()->removeRow(op.c % doc.lineCount());
        break;
    }
    if (!doc.storedHeader().isEmpty() && !doc.isEditable() && doc.isUnsaved())
        return QStringLiteral("a booked order took an edit in memory");
    if (fullSnapshot() != before)
        return QStringLiteral("an edit in memory wrote to the database");
    return {};
}

QString Runner::runOrderSave(const Op &op)
{
    const QString number = orderNumber(op.a);
    if (number.isEmpty())
        return {};
    Window *w = window(number);
    OrderDocument &doc = *w->doc;
    // Stale means another object changed the order since this window loaded or last saved it; such
    // a save must be refused.
    const bool stale = orderText(number) != w->loadedText;
    const QString before = fullSnapshot();
    // Restored if the model refuses, so a refused save leaves the model as it was.
    const MoneyState saved = m_model.state();
    bool expected = !stale && m_model.saveOrder(number, doc.headerText(QStringLiteral("KHBM")), linesOf(doc),
                                                doc.headerText(QStringLiteral("KHBM")) == QLatin1String("999"));
    if (!expected)
        m_model.state() = saved;
    const Outcome o = doc.save();
    if (o)
        w->loadedText = orderText(number);
    return settle(stale ? QStringLiteral("save from a stale window") : QStringLiteral("save"), expected, o.ok, o.text(),
                  before);
}

QString Runner::runOrderStage(const Op &op)
{
    const QString number = orderNumber(op.a);
    if (number.isEmpty())
        return {};
    // Mostly a step the order's state allows (its flags as the model has
    // them), else any step, which the program must refuse when it does not fit.
    const OrderMoney &state = m_model.state().orders.at(number);
    // b % 4 == 0 takes any stage, which may be refused. Otherwise the stage follows the model's
    // flags, checked qx, then sh, then yysh: e.g. b = 5 gives choice (5 / 4) % 2 = 1, and an order
    // with no flag set gets stage 2.
    int stage = (op.b / 4) % 6;
    if (op.b % 4 != 0) {
        const int choice = (op.b / 4) % 2;
        if (state.qx)
            stage = 5;
        else if (state.sh)
            stage = choice ? 4 : 3;
        else if (state.yysh)
            stage = choice ? 2 : 1;
        else
            stage = choice ? 2 : 0;
    }
    const QString method = (op.d % 3 == 0) ? storedValue : cash;
    const bool fresh = (op.d / 3) % 3 == 0;
    const bool clerk = (op.d / 9) % 6 == 0;
    Window *w = window(number);
    // Reopening applies only to the window: reload drops its edits and the new loadedText makes it
    // current, so it is neither stale nor pending.
    if (!fresh && (op.d / 54) % 2 == 0) {
        // The user reopens the window first (its edits dropped).
        w->doc->reload();
        w->loadedText = orderText(number);
    }
    std::unique_ptr<OrderDocument> second;
    OrderDocument *doc = w->doc.get();
    if (fresh) {
        // A second logic object (another window or counter) on the same order.
        second = std::make_unique<OrderDocument>();
        second->readStoreSettings();
        second->load(number);
        doc = second.get();
    }
    const double amount = (op.c % amountChoices) < int(std::size(amounts))
                              ? amounts[op.c % amountChoices]
                              : cents(m_model.state().orders.at(number).qk);
    // A second object is freshly loaded, so only the window can be stale or hold unsaved edits.
    const bool stale = !fresh && orderText(number) != w->loadedText;
    const bool pending = !fresh && doc->isUnsaved();
    // Taken before both the pending save and the stage move the model, so a refusal drops both.
    const MoneyState saved = m_model.state();
    bool expected = !stale;
    // Pending edits are modelled as a save before the stage; if that save is refused the stage is
    // expected refused too.
    if (expected && pending)
        expected = m_model.saveOrder(number, doc->headerText(QStringLiteral("KHBM")), linesOf(*doc),
                                     doc->headerText(QStringLiteral("KHBM")) == QLatin1String("999"));
    static const char *names[] = {"预收订金", "取消预约", "完成场布", "取消完成", "收取尾款", "取消收款"};
    if (expected) {
        switch (stage) {
        case 0: expected = m_model.deposit(number, amount, method); break;
        case 1: expected = m_model.cancelDeposit(number, !clerk); break;
        case 2: expected = m_model.decoration(number, amount, method, m_noNegativeStock); break;
        case 3: expected = m_model.cancelDecoration(number, !clerk); break;
        case 4: expected = m_model.finalPayment(number, amount, method); break;
        default: expected = m_model.cancelFinalPayment(number, !clerk); break;
        }
    }
    if (!expected)
        m_model.state() = saved;
    // Snapshot after the model's prediction, just before the program acts.
    const QString before = fullSnapshot();
    asClerk(clerk);
    Outcome o;
    switch (stage) {
    case 0: o = doc->takeDeposit(amount, method); break;
    case 1: o = doc->cancelDeposit(nullptr); break;
    case 2: o = doc->completeDecoration(amount, method); break;
    case 3: o = doc->cancelDecoration(); break;
    case 4: o = doc->takeFinalPayment(amount, method); break;
    default: o = doc->cancelFinalPayment(nullptr); break;
    }
    asClerk(false);
    // A second object's success does not refresh the window, so the window's next step on this
    // order is stale.
    if (o && !fresh)
        w->loadedText = orderText(number);
    QString what = QString::fromUtf8(names[stage]) + QStringLiteral(" %1 by %2").arg(amount).arg(method);
    if (fresh)
        what += QStringLiteral(" from a second object");
    if (stale)
        what += QStringLiteral(" from a stale window");
    if (pending)
        what += QStringLiteral(" with unsaved edits");
    if (clerk)
        what += QStringLiteral(" as a clerk without right 12");
    return settle(what, expected, o.ok, o.text(), before);
}

QString Runner::runOrderDelete(const Op &op)
{
    const QString number = orderNumber(op.a);
    if (number.isEmpty())
        return {};
    // An even b deletes through a separate object, which leaves the window's loadedText behind.
    const bool fresh = op.b % 2 == 0;
    Window *w = window(number);
    std::unique_ptr<OrderDocument> second;
    OrderDocument *doc = w->doc.get();
    if (fresh) {
        second = std::make_unique<OrderDocument>();
        second->load(number);
        doc = second.get();
    }
    const bool stale = !fresh && orderText(number) != w->loadedText;
    const MoneyState saved = m_model.state();
    const bool expected = !stale && m_model.deleteOrder(number);
    if (!expected)
        m_model.state() = saved;
    const QString before = fullSnapshot();
    const Outcome o = doc->deleteOrder();
    // The window is dropped once the order is gone.
    if (o)
        m_windows.erase(number);
    return settle(stale ? QStringLiteral("删除 from a stale window") : QStringLiteral("删除"), expected, o.ok, o.text(),
                  before);
}

// ---- Receipts ----

QString Runner::runReceiptNew(const Op &op)
{
    // Mostly the customer of an order, so that receipts meet debts.
    const QString ofOrder = orderNumber(op.a);
    // Usually the customer of an existing order, so the receipt has debts to fill: a = 5 starts
    // from members[5 % 3] = K3 but takes the picked order's customer when that is a member.
    QString customer = members.at(op.a % members.size());
    if (op.a % 4 != 0 && !ofOrder.isEmpty() && members.contains(m_model.state().orders.at(ofOrder).khbm))
        customer = m_model.state().orders.at(ofOrder).khbm;
    ReceiptDocument doc;
    if (!doc.newDocument())
        return QStringLiteral("新增 receipt failed");
    if (!doc.setCustomer(customer))
        return QStringLiteral("the receipt's customer could not be chosen");
    // The program fills a new receipt itself; it must list the same documents in the same order as
    // the model, with BCSK within 0.004.
    const std::vector<ReceiptLine> open = m_model.openDebts(customer);
    RecordSet *set = doc.lines();
    const int id = set->fieldIndex(QStringLiteral("DJ_ID")), bcsk = set->fieldIndex(QStringLiteral("BCSK"));
    if (int(open.size()) != doc.lineCount())
        return QStringLiteral("the receipt lists %1 open documents, the model %2").arg(doc.lineCount()).arg(open.size());
    ReceiptMoney r{customer, 0, 0, false, {}};
    double sum = 0;
    for (int row = 0; row < doc.lineCount(); ++row) {
        if (set->value(row, id).toString() != open[size_t(row)].djId ||
            std::abs(set->value(row, bcsk).toDouble() - open[size_t(row)].bcsk) > 0.004)
            return QStringLiteral("receipt line %1 is %2 %3, the model %4 %5")
                .arg(row)
                .arg(set->value(row, id).toString())
                .arg(set->value(row, bcsk).toDouble())
                .arg(open[size_t(row)].djId)
                .arg(open[size_t(row)].bcsk);
        double v = open[size_t(row)].bcsk;
        // Two bits of b per line: 0 keeps the owed amount, 1 halves it (100 becomes 50), 2 pays
        // nothing, 3 pays 10 more (100 becomes 110).
        switch ((op.b >> (2 * row)) % 4) {
        case 1: v = cents(v / 2); break;
        case 2: v = 0; break;
        case 3: v = cents(v + 10); break; // more than it owes: the save must refuse
        default: break;
        }
        set->editValue(row, bcsk, v);
        r.lines.push_back({open[size_t(row)].djId, v, open[size_t(row)].bcsk});
        sum += v;
    }
    // One in three receipts pays from stored value, so the total goes to CS instead of SS.
    const bool fromStoredValue = op.c % 3 == 0;
    doc.setUseStoredValue(fromStoredValue);
    (fromStoredValue ? r.cs : r.ss) = cents(sum);
    QString before = fullSnapshot();
    const bool expectedSave = m_model.saveReceipt(doc.number(), r);
    const Outcome saved = doc.save();
    QString res = settle(QStringLiteral("save of a receipt"), expectedSave, saved.ok, saved.text(), before);
    // Audits only after a save that passed both the program and the check, and only for an odd d.
    if (!res.isEmpty() || !saved || op.d % 2 == 0)
        return res;
    before = fullSnapshot();
    const bool expected = m_model.auditReceipt(doc.number());
    const Outcome audited = doc.audit();
    return settle(QStringLiteral("receipt audit at once"), expected, audited.ok, audited.text(), before);
}

// Shared by receipts, top-ups and redemptions: c % 6 == 0 acts as clerk, d chooses window or
// second object, b % 3 chooses audit, cancel or delete. A stale window is expected refused without
// asking the model.
template <typename D>
QString Runner::runAccountStep(const Op &op, const QStringList &numbers, const AccountSteps &steps)
{
    const QString number = pickFrom(op.a, numbers);
    if (number.isEmpty())
        return {};
    const bool clerk = op.c % 6 == 0;
    AccountView<D> view = accountView<D>(steps.headerTable, steps.linesTable, number, op.d);
    D &doc = *view.doc;
    const bool stale = view.stale;
    const QString before = fullSnapshot();
    const MoneyState saved = m_model.state();
    bool expected = false;
    Outcome o;
    QString what = steps.name;
    asClerk(clerk);
    switch (op.b % 3) {
    case 0:
        what += QStringLiteral(" audit");
        expected = !stale && steps.audit(number);
        o = doc.audit();
        break;
    case 1:
        what += QStringLiteral(" cancel");
        // A clerk lacks the right a cancel needs only when cancelNeedsRight is set.
        expected = !stale && steps.cancel(number, !clerk || !steps.cancelNeedsRight);
        o = doc.cancelAudit();
        break;
    default:
        what += QStringLiteral(" delete");
        expected = !stale && steps.remove(number);
        o = doc.remove();
        break;
    }
    asClerk(false);
    // Drops whatever the model prediction changed, so a refused step leaves the model as it was.
    if (!expected)
        m_model.state() = saved;
    // Only a delete that was accepted drops the window.
    afterAccountStep(view, o.ok, o.ok && op.b % 3 == 2);
    if (stale)
        what += QStringLiteral(" from a stale window");
    if (clerk)
        what += QStringLiteral(" as a clerk");
    return settle(what, expected, o.ok, o.text(), before);
}

QString Runner::runReceiptStep(const Op &op)
{
    QStringList numbers;
    for (const auto &[id, r] : m_model.state().receipts)
        numbers << id;
    // Receipt cancels need the right: a clerk's cancel is modelled without it.
    return runAccountStep<ReceiptDocument>(
        op, numbers,
        {QStringLiteral("receipt"), QStringLiteral("skd_zb"), QStringLiteral("skd_mx"), true,
         [this](const QString &n) { return m_model.auditReceipt(n); },
         [this](const QString &n, bool right) { return m_model.cancelReceipt(n, right); },
         [this](const QString &n) { return m_model.deleteReceipt(n); }});
}

// ---- Top-ups ----

QString Runner::runTopUpNew(const Op &op)
{
    // A negative amount, gift or points now and then: the save must refuse it.
    static const double je[] = {0, 100, 1000, 0.01, 500, 250.55, 300, 2000, -5};
    // Gift arrays of different lengths let b, c and d vary independently; the negatives must be
    // refused at the save.
    static const double zs[] = {0, 200, 20, 0, 50, 100, 0, -1};
    static const double zsjf[] = {0, 50, 10.5, 300, 3, 600, 100, 20, -1};
    TopUpMoney t;
    t.khbm = members.at(op.a % members.size());
    t.je = je[op.b % std::size(je)];
    t.zs = zs[op.c % std::size(zs)];
    t.zsjf = zsjf[op.d % std::size(zsjf)];
    TopUpDocument doc;
    if (!doc.newDocument() || !doc.setCustomer(t.khbm))
        return QStringLiteral("新增 top-up failed");
    doc.setHeader(QStringLiteral("JE"), t.je);
    doc.setHeader(QStringLiteral("ZS"), t.zs);
    doc.setHeader(QStringLiteral("ZSJF"), t.zsjf);
    // The program derives its own total before the save; the model computes the same from je and
    // zs.
    doc.recalcTotal();
    QString before = fullSnapshot();
    const bool expectedSave = m_model.saveTopUp(doc.number(), t);
    const Outcome saved = doc.save();
    QString res = settle(QStringLiteral("save of a top-up"), expectedSave, saved.ok, saved.text(), before);
    // Audits unless (d / 9) % 3 == 0; d = 12 picks zsjf[12 % 9] = 300 and audits, since (12 / 9) %
    // 3 = 1.
    if (!res.isEmpty() || !saved || (op.d / 9) % 3 == 0)
        return res;
    before = fullSnapshot();
    const bool expected = m_model.auditTopUp(doc.number());
    const Outcome audited = doc.audit();
    return settle(QStringLiteral("top-up audit at once"), expected, audited.ok, audited.text(), before);
}

// Lists every top-up the model holds, audited or not, in number order.
QString Runner::runTopUpStep(const Op &op)
{
    QStringList numbers;
    for (const auto &[id, t] : m_model.state().topUps)
        numbers << id;
    // A top-up's cancel needs no right, as its audit needs none.
    return runAccountStep<TopUpDocument>(op, numbers,
                                         {QStringLiteral("top-up"), QStringLiteral("czd_zb"), QString(), false,
                                          [this](const QString &n) { return m_model.auditTopUp(n); },
                                          [this](const QString &n, bool) { return m_model.cancelTopUp(n); },
                                          [this](const QString &n) { return m_model.deleteTopUp(n); }});
}

// ---- Redemptions ----

QString Runner::runRedemptionNew(const Op &op)
{
    RedemptionMoney r;
    r.khbm = members.at(op.a % members.size());
    RedemptionDocument doc;
    if (!doc.newDocument() || !doc.setCustomer(r.khbm))
        return QStringLiteral("新增 redemption failed");
    // One or two lines of goods starting at c % 3, with two bits of d per line for quantity and
    // bit 4 for the audit: d = 21 gives quantities 1 and 3 and audits.
    const int count = 1 + op.b % 2;
    for (int i = 0; i < count; ++i) {
        const QString good = goods.at((op.c + i) % goods.size());
        const int row = doc.appendLine();
        if (!doc.setLineGood(row, good))
            return QStringLiteral("a points good could not be placed");
        const int quantity = 1 + (op.d >> (2 * i)) % 3;
        doc.lines()->editValue(row, doc.lines()->fieldIndex(QStringLiteral("SL")), quantity);
        r.lines.push_back({good, double(quantity)});
    }
    // Points per unit as stored now, so the model prices the redemption the way the program reads
    // it.
    std::map<QString, double> perGood;
    QSqlQuery q = Db::execSql(QStringLiteral("SELECT BM, JF FROM bm_jfsp"));
    while (q.next())
        perGood[q.value(0).toString()] = q.value(1).toDouble();
    QString before = fullSnapshot();
    const bool expectedSave = m_model.saveRedemption(doc.number(), r, perGood);
    const Outcome saved = doc.save();
    QString res = settle(QStringLiteral("save of a redemption"), expectedSave, saved.ok, saved.text(), before);
    // Saves without an audit when bit 4 of d is clear.
    if (!res.isEmpty() || !saved || (op.d / 16) % 2 == 0)
        return res;
    before = fullSnapshot();
    const bool expected = m_model.auditRedemption(doc.number());
    const Outcome audited = doc.audit();
    return settle(QStringLiteral("redemption audit at once"), expected, audited.ok, audited.text(), before);
}

QString Runner::runRedemptionStep(const Op &op)
{
    QStringList numbers;
    for (const auto &[id, r] : m_model.state().redemptions)
        numbers << id;
    return runAccountStep<RedemptionDocument>(
        op, numbers,
        {QStringLiteral("redemption"), QStringLiteral("djf_zb"), QStringLiteral("djf_mx"), true,
         [this](const QString &n) { return m_model.auditRedemption(n); },
         [this](const QString &n, bool right) { return m_model.cancelRedemption(n, right); },
         [this](const QString &n) { return m_model.deleteRedemption(n); }});
}

// ---- Members ----

QString Runner::runPointsCorrection(const Op &op)
{
    const QString code = members.at(op.a % members.size());
    // One in three ops only opens the dialog and keeps what it saw; no step is counted, and a
    // later correction of the same member uses those old counters.
    if (op.b % 3 == 0) {
        // The dialog opens and stays open while other things happen.
        const std::optional<PointsCorrection::Draft> d = PointsCorrection::start(code);
        if (!d)
            return QStringLiteral("积分修改 could not start");
        m_draft = std::pair{code, MemberMoney{d->before.zjf, d->before.dxjf, d->before.syjf, 0, 0, 0}};
        return {};
    }
    std::optional<PointsCorrection::Draft> draft = PointsCorrection::start(code);
    if (!draft)
        return QStringLiteral("积分修改 could not start");
    // A held draft for this member replaces the fresh counters and is used up, so the correction
    // may be refused when the counters moved since it opened.
    if (m_draft && m_draft->first == code) {
        draft->before = {m_draft->second.zjf, m_draft->second.dxjf, m_draft->second.syjf};
        m_draft.reset();
    }
    PointsCorrection::Counters after;
    // 100/0/100 and +10 on ZJF and SYJF satisfy SYJF = ZJF - DXJF; 10/5/4 breaks it (10 - 5 = 5)
    // and 1.5 is not a whole number, so both must be refused.
    switch (op.c % 4) {
    case 0: after = {100, 0, 100}; break;
    case 1: after = {draft->before.zjf + 10, draft->before.dxjf, draft->before.syjf + 10}; break;
    case 2: after = {10, 5, 4}; break;
    default: after = {1.5, 0, 1.5}; break;
    }
    const MemberMoney seen{draft->before.zjf, draft->before.dxjf, draft->before.syjf, 0, 0, 0};
    const QString before = fullSnapshot();
    const bool expected = m_model.correctPoints(code, seen, after.zjf, after.dxjf, after.syjf);
    const Outcome o = PointsCorrection::apply(*draft, after);
    return settle(QStringLiteral("积分修改 to %1/%2/%3").arg(after.zjf).arg(after.dxjf).arg(after.syjf), expected, o.ok,
                  o.text(), before);
}

// An even a changes a saved receipt's customer, an odd one retypes a saved top-up's amount.
QString Runner::runAccountEdit(const Op &op)
{
    if (op.a % 2 == 0) {
        // A saved receipt gets another customer: every line is replaced by
        // that customer's open debts (an audited receipt keeps everything).
        QStringList numbers;
        for (const auto &[id, r] : m_model.state().receipts)
            numbers << id;
        const QString number = pickFrom(op.b, numbers);
        if (number.isEmpty())
            return {};
        ReceiptDocument doc;
        doc.load(number);
        const QString customer = members.at(op.c % members.size());
        const bool audited = m_model.state().receipts.at(number).sh;
        // The customer change must be refused exactly when the receipt is audited.
        if (bool(doc.setCustomer(customer)) == audited)
            return QStringLiteral("a receipt's customer change was %1").arg(audited ? "taken when audited" : "refused");
        ReceiptMoney r{customer, 0, 0, false, {}};
        // Unaudited, the receipt must take all open debts of the new customer, totalled into CS or
        // SS as the document already pays.
        if (!audited) {
            double sum = 0;
            for (const ReceiptLine &l : m_model.openDebts(customer)) {
                r.lines.push_back(l);
                sum += l.bcsk;
            }
            (doc.usesStoredValue() ? r.cs : r.ss) = cents(sum);
        }
        const QString before = fullSnapshot();
        const bool expected = m_model.saveReceipt(number, r);
        const Outcome o = doc.save();
        return settle(QStringLiteral("save of a receipt with a new customer%1").arg(audited ? " (audited)" : ""),
                      expected, o.ok, o.text(), before);
    }
    // A saved top-up's amount is typed again (an audited one keeps it).
    static const double je[] = {50, 0, 3000, -1};
    QStringList numbers;
    for (const auto &[id, t] : m_model.state().topUps)
        numbers << id;
    const QString number = pickFrom(op.b, numbers);
    if (number.isEmpty())
        return {};
    TopUpDocument doc;
    doc.load(number);
    // Copied from the model so every other field stays as saved; only JE is retyped, including 0
    // and -1.
    TopUpMoney t = m_model.state().topUps.at(number);
    t.je = je[op.c % std::size(je)];
    doc.setHeader(QStringLiteral("JE"), t.je);
    doc.recalcTotal();
    const QString before = fullSnapshot();
    const MoneyState saved = m_model.state();
    const bool expected = m_model.saveTopUp(number, t);
    // Drops the model's change when the save must be refused.
    if (!expected)
        m_model.state() = saved;
    const Outcome o = doc.save();
    return settle(QStringLiteral("save of a top-up typed again%1").arg(t.sh ? " (audited)" : ""), expected, o.ok,
                  o.text(), before);
}

QString Runner::runMemberEdit(const Op &op)
{
    // a % 5: 0 toggles NOFKC, 1 reopens an order window, 2 edits the member list, 3 runs two
    // counters on one number, 4 goes to runAccountEdit.
    switch (op.a % 5) {
    case 4: return runAccountEdit(op);
    case 3: {
        // Two counters press 新增 at the same time and see the same number;
        // the second saves first. The first then saves (under the next free
        // number) or deletes what it shows, which was never saved.
        OrderDocument first, second;
        first.readStoreSettings();
        second.readStoreSettings();
        // Both take a number before either saves, so both show the same number.
        if (!first.newOrder() || !second.newOrder())
            return QStringLiteral("新增 failed");
        second.placeProduct(products.at(op.b % products.size()), -1);
        QString before = fullSnapshot();
        const std::vector<OrderLine> lines = linesOf(second);
        const Outcome saved = second.save();
        if (saved)
            m_model.saveOrder(second.number(), second.headerText(QStringLiteral("KHBM")), lines, true);
        if (const QString r = settle(QStringLiteral("save of a new order"), true, saved.ok, saved.text(), before);
            !r.isEmpty())
            return r;
        before = fullSnapshot();
        // Either answer to this delete is allowed and it is not counted as a refusal; a refusal
        // must change nothing, and either way the second counter's order must still match the
        // model.
        if (op.c % 2 == 0) {
            const Outcome removed = first.deleteOrder();
            ++m_steps;
            if (settled)
                settled();
            // Nothing of it was ever stored: whatever the answer, every stored document stays.
            if (!removed && fullSnapshot() != before)
                return QStringLiteral("a refused delete of a document never saved changed the database");
            const QString diff = check();
            return diff.isEmpty() ? QString()
                                  : QStringLiteral("删除 of a document never saved, its number taken meanwhile:\n") + diff;
        }
        // The save is expected to succeed under the next free number; the model records it under
        // the number the save ended with.
        first.placeProduct(products.at(op.d % products.size()), -1);
        const std::vector<OrderLine> firstLines = linesOf(first);
        const Outcome o = first.save();
        if (o)
            m_model.saveOrder(first.number(), first.headerText(QStringLiteral("KHBM")), firstLines, true);
        return settle(QStringLiteral("save of a new order whose number was taken meanwhile"), true, o.ok, o.text(),
                      before);
    }
    case 0: {
        // The store's setting changes between bookings.
        m_noNegativeStock = !m_noNegativeStock;
        App::settings().setValue(QStringLiteral("xsd"), QStringLiteral("NOFKC"),
                                 m_noNegativeStock ? QStringLiteral("T") : QStringLiteral("F"));
        return {};
    }
    case 1: {
        // The user reopens an order window, dropping its edits.
        const QString number = orderNumber(op.b);
        if (number.isEmpty())
            return {};
        // Reload drops the window's edits, and the refreshed loadedText keeps it from counting as
        // stale.
        Window *w = window(number);
        w->doc->reload();
        w->loadedText = orderText(number);
        return {};
    }
    default: break;
    }
    // The member list, opened once and edited later while bookings went on.
    if (!m_memberList || op.b % 2 == 0) {
        // An even b or no list (re)loads it; no step is counted, and the list then goes stale as
        // bookings move balances.
        m_memberList = std::make_unique<RecordSet>(MemberList::spec());
        m_memberList->load();
        return {};
    }
    if (m_memberList->rowCount() == 0)
        return {};
    const int row = op.c % m_memberList->rowCount();
    const QString before = fullSnapshot();
    // The phone is 1390000 followed by d % 10000 padded to four digits: d = 42 gives 13900000042.
    m_memberList->setValue(row, QStringLiteral("DH"), QStringLiteral("1390000%1").arg(op.d % 10000, 4, 10, QLatin1Char('0')));
    m_memberList->setValue(row, QStringLiteral("BZ"), QStringLiteral("备注%1").arg(op.d));
    const Outcome o = m_memberList->save();
    ++m_steps;
    if (settled)
        settled();
    // A refused save drops the list so the next member op reloads it, and must leave the database
    // unchanged.
    if (!o) {
        ++m_refusals;
        m_memberList.reset();
        if (fullSnapshot() != before)
            return QStringLiteral("a refused member edit changed the database");
        return {};
    }
    // An accepted save must keep every balance the model holds, so writing back balance columns
    // read before later bookings shows up here.
    const QString diff = check();
    return diff.isEmpty() ? QString() : QStringLiteral("member edit: the database differs from the model\n") + diff;
}

} // namespace Soundness
