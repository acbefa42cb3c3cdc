#pragma once
#include <QString>
#include <QStringList>
#include <map>
#include <vector>

// The reference model of every balance the program keeps: small, written
// from the rules rather than from the program's code, and fed only with the
// committed documents and the stage events. Each event first says whether
// the program must accept it (from the model's own state); an accepted event
// then moves the model the way the booking must move the database.
//
// Amounts are compared to the cent, points and quantities exactly.
namespace Soundness {

struct MemberMoney
{
    double zjf = 0, dxjf = 0, syjf = 0, ljxf = 0, zhye = 0, zhqk = 0;
};

struct OrderLine
{
    QString spbm;
    double sl = 0;
    double jj = 0;
    double je = 0;
    double mxjf = 0;
    bool tracked = false; // while booked: whether the booking moved its stock
};

struct OrderMoney
{
    QString khbm;
    double zje = 0, jf = 0, yysk = 0, ss = 0, qxsk = 0, hk = 0, qk = 0;
    bool yysh = false, sh = false, qx = false;
    QString yyskFs, ssFs, qxskFs;
    std::vector<OrderLine> lines;
};

struct StockMoney
{
    double kcsl = 0, kcje = 0;
    bool tracked = false; // bm_sp.SLHS
};

struct ReceiptLine
{
    QString djId;
    double bcsk = 0;
    double owedWhenFilled = 0; // the document's QK when the receipt was filled
};

struct ReceiptMoney
{
    QString khbm;
    double ss = 0, cs = 0;
    bool sh = false;
    std::vector<ReceiptLine> lines;
};

struct TopUpMoney
{
    QString khbm;
    double je = 0, zs = 0, zje = 0, zsjf = 0;
    bool sh = false;
};

struct RedemptionLine
{
    QString spbm;
    double sl = 0;
};

struct RedemptionMoney
{
    QString khbm;
    double bcjf = 0;
    bool sh = false;
    std::vector<RedemptionLine> lines;
};

// Everything money-like the database holds, keyed by code or number.
struct MoneyState
{
    std::map<QString, MemberMoney> members;
    std::map<QString, OrderMoney> orders;
    std::map<QString, StockMoney> products;
    std::map<QString, double> goods; // points goods: bm_jfsp.KCSL
    std::map<QString, ReceiptMoney> receipts;
    std::map<QString, TopUpMoney> topUps;
    std::map<QString, RedemptionMoney> redemptions;

    // Reads the database as it stands (the open connection).
    static MoneyState read();
    // What differs, one line per table / row / column: "table row column: expected E, stored S".
    // Order lines are compared as a multiset of (product, quantity, amount).
    static QStringList diff(const MoneyState &expected, const MoneyState &stored);
};

// The money rounding every balance update uses: half away from zero to the cent.
double cents(double v);
// Whole points as the member booking counts them (a hair below a whole number counts whole).
double wholePoints(double v);

class MoneyModel
{
public:
    // Starts from the database as it stands (the fixture's members and products).
    void start();
    const MoneyState &state() const { return m_s; }
    MoneyState &state() { return m_s; }

    // ---- Orders ----
    // A save of order `id` for `khbm` with the lines and totals it writes.
    // Refused when a stored-value deposit or a repayment stands and the
    // customer changes. A booked order keeps everything booked.
    bool saveOrder(const QString &id, const QString &khbm, const std::vector<OrderLine> &lines, bool walkIn);
    bool deposit(const QString &id, double amount, const QString &method);
    bool cancelDeposit(const QString &id, bool right);
    bool decoration(const QString &id, double amount, const QString &method, bool noNegativeStock);
    bool cancelDecoration(const QString &id, bool right);
    bool finalPayment(const QString &id, double amount, const QString &method);
    bool cancelFinalPayment(const QString &id, bool right);
    bool deleteOrder(const QString &id);

    // ---- Accounts ----
    // The lines a new receipt for `khbm` is filled with: open orders that still owe, BCSK = QK.
    std::vector<ReceiptLine> openDebts(const QString &khbm) const;
    bool saveReceipt(const QString &id, const ReceiptMoney &r);
    bool auditReceipt(const QString &id);
    bool cancelReceipt(const QString &id, bool right);
    bool deleteReceipt(const QString &id);

    bool saveTopUp(const QString &id, const TopUpMoney &t);
    bool auditTopUp(const QString &id);
    bool cancelTopUp(const QString &id);
    bool deleteTopUp(const QString &id);

    // `pointsPerGood` gives each good's points per unit.
    bool saveRedemption(const QString &id, const RedemptionMoney &r, const std::map<QString, double> &pointsPerGood);
    bool auditRedemption(const QString &id);
    bool cancelRedemption(const QString &id, bool right);
    bool deleteRedemption(const QString &id);

    // ---- Members ----
    // 积分修改 from a draft that saw `seen`: refused unless whole numbers ≥ 0 with
    // SYJF = ZJF − DXJF, and refused when the member's counters moved since.
    bool correctPoints(const QString &code, const MemberMoney &seen, double zjf, double dxjf, double syjf);

    // The member debt invariant: ZHQK − its starting value = Σ QK of booked orders.
    QStringList invariantBroken(const MoneyState &stored) const;

private:
    static void bookPoints(MemberMoney &m, double points);
    MoneyState m_s;
    std::map<QString, double> m_startDebt;
};

} // namespace Soundness
