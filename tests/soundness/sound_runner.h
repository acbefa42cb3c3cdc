#pragma once
#include "soundness/money_model.h"

#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <vector>

class OrderDocument;
class RecordSet;

namespace Soundness {

// One thing a user does, drawn at random: `kind` picks the operation, the
// other numbers its document, amounts and variants (each taken modulo what it
// chooses from, so any numbers make a valid operation and a shrunk sequence
// stays meaningful).
struct Op
{
    int kind = 0;
    int a = 0, b = 0, c = 0, d = 0;
};
constexpr int opKinds = 21;
QString describe(const Op &op);
// A sequence as the crash test draws it from a seed.
std::vector<Op> opsFromSeed(quint64 seed, int count);

// Runs operations against the program's logic objects on the open database
// and against the reference model, and checks after each one that the
// database equals the model, that the member debt invariant holds, and that
// a refusal changed nothing at all.
class Runner
{
public:
    Runner();
    ~Runner();

    // Adds what the sequences need to the fixture's store (points goods, a
    // clerk without right 12, a member with empty balances, stock) and starts the model.
    void prepareStore();
    // Starts the model from the database as it stands (a store prepared earlier).
    void startModel();

    // Runs one operation; empty when everything held, else what went wrong.
    QString run(const Op &op);
    // Compares the database with the model now (empty when equal).
    QString check() const;

    MoneyModel &model() { return m_model; }
    int ops() const { return m_index; }
    int steps() const { return m_steps; }
    int refusals() const { return m_refusals; }
    // Called around the operation itself (the crash test logs begin / end here).
    std::function<void(int index)> beforeOp, afterOp;
    // Called after each action of the program an operation takes (some
    // operations save and then audit: two transactions).
    std::function<void()> settled;

private:
    struct Window;
    struct AccountWindow;
    template <typename D>
    struct AccountView;
    // The document to step: an account window kept open (reloaded never,
    // so it may be stale) or a second object loaded now, by `pick`.
    template <typename D>
    AccountView<D> accountView(const QString &headerTable, const QString &linesTable, const QString &number, int pick);
    template <typename D>
    void afterAccountStep(AccountView<D> &view, bool ok, bool deleted);
    // What the model says of an account document's audit, cancel and delete.
    struct AccountSteps
    {
        QString name; // "receipt" …
        QString headerTable, linesTable;
        bool cancelNeedsRight = true;
        std::function<bool(const QString &number)> audit;
        std::function<bool(const QString &number, bool right)> cancel;
        std::function<bool(const QString &number)> remove;
    };
    // Audits, cancels or deletes one of `numbers` (by op.b), maybe as the clerk
    // without right 12, from a window kept open or a second object.
    template <typename D>
    QString runAccountStep(const Op &op, const QStringList &numbers, const AccountSteps &steps);
    Window *window(const QString &number);
    QString orderNumber(int pick) const;
    QString pickFrom(int pick, const QStringList &keys) const;
    QString runOrderNew(const Op &op);
    QString runOrderEdit(const Op &op);
    QString runOrderSave(const Op &op);
    QString runOrderStage(const Op &op);
    QString runOrderDelete(const Op &op);
    QString runReceiptNew(const Op &op);
    QString runReceiptStep(const Op &op);
    QString runTopUpNew(const Op &op);
    QString runTopUpStep(const Op &op);
    QString runRedemptionNew(const Op &op);
    QString runRedemptionStep(const Op &op);
    QString runPointsCorrection(const Op &op);
    QString runAccountEdit(const Op &op);
    QString runMemberEdit(const Op &op);
    // Compares an outcome with what the model expected; on a refusal, that nothing changed.
    QString settle(const QString &what, bool expectedOk, bool ok, const QString &message, const QString &before);
    void asClerk(bool clerk);

    MoneyModel m_model;
    std::map<QString, std::unique_ptr<Window>> m_windows;
    std::map<QString, std::unique_ptr<AccountWindow>> m_accountWindows; // by table and number
    std::optional<std::pair<QString, MemberMoney>> m_draft; // a 积分修改 dialog left open
    std::unique_ptr<RecordSet> m_memberList;                // the member list left open
    bool m_noNegativeStock = false;
    int m_steps = 0;
    int m_refusals = 0;
    int m_index = 0;
};

// Written sequences: the operations above by what they do.
namespace Build {
enum Stage { Deposit, CancelDeposit, Decoration, CancelDecoration, FinalPayment, CancelFinalPayment };
// Amount choices of a stage: 0, 100, 250.5, 1000, 5000, −50, 0.01, 99.99, and what the order owes.
enum Amount { Zero, Hundred, TwoFifty, Thousand, FiveThousand, MinusFifty, Cent, NinetyNine, Owed };
// customer: 0 K1, 2 K2, 3 K3, 4 the walk-in; the lines' products from `products`
// (1 + products % 3 lines from P1, P2, 88 on), quantities 1 + two bits each of `quantities`.
Op newOrder(int customer, int products, int quantities = 0);
// From the order's window, reopened first (or as it stands, stale or not), or from a second object.
Op stage(int order, Stage s, Amount amount, bool storedValue = false, bool secondObject = false, bool reopen = true);
// A receipt for members[customer] (0 K1, 1 K2, 2 K3); each line's BCSK by two bits of
// `pattern` (0 what it owes, 1 half, 2 nothing, 3 ten more than it owes).
Op receipt(int customer, int pattern, bool storedValue, bool auditNow);
Op receiptStep(int receipt, int action); // 0 audit, 1 cancel, 2 delete
// A top-up of 1000 for K1 with 300 points, audited at once.
Op topUpK1();
Op toggleNoNegativeStock();
// Two counters press 新增 together; the second saves first, then the first deletes (or saves) what it shows.
Op twoNewOrders(bool firstDeletes);
// Receipt `receipt` (by number order) gets members[customer] and is saved again.
Op receiptNewCustomer(int receipt, int customer);
} // namespace Build

// Every row of every table an operation may touch, as text.
QString fullSnapshot();

} // namespace Soundness
