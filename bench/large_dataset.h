#pragma once
#include <QDate>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A large, realistic data set for the benchmarks: members with Chinese names,
// phone numbers, birthdays, points and balances, the delivered level names in
// JB and price tier names in JG; categories with points rules; products with
// prices and stock; optionally wedding orders with their lines, priced from their
// member and products, at every stage from new to paid in full, each member's
// debt the sum of what its booked orders owe; optionally points goods and a
// receipt, a top-up and a redemption waiting for their audit. For the reminders: a
// quarter of the members keep a lunar birthday (SRBAK) instead of a solar one,
// every member's last purchase (ZJRQ) is its latest order (its joining day
// without one), and the orders with weddings around today() pick up 7 to 30 days
// after the wedding, some with SH or QX left empty. Values are drawn from a
// seeded generator, so two runs with the same options produce the same rows.
//
// Everything is written in one transaction through prepared statements, which
// keeps 300 000 members within a few seconds.
namespace LargeDataset {

struct Options
{
    int members = 0;       // bm_kh rows, numeric codes "000001"…, some introduced by an earlier member
    int products = 0;      // bm_sp rows in 50 categories "01"…"50", coded category + serial ("010001")
    int orders = 0;        // xsd_zb rows (needs members and products)
    int linesPerOrder = 3; // xsd_mx rows per order
    // One more order of this many lines of distinct products, deposit taken
    // and not booked yet, under largeOrderNumber() (0: none).
    int largeOrderLines = 0;
    // Points goods (bm_jfsp) coded "JF0001"…, with points per unit and stock.
    int pointsGoods = 0;
    // One member none of whose generated orders is open, with this many more
    // orders booked and still owing, and the member-account documents on it,
    // none audited yet: a receipt settling each of those orders in full
    // (receiptNumber()), a top-up (topUpNumber()) and, given points goods, a
    // redemption of three goods within its remaining points
    // (redemptionNumber()). 0: none.
    int receiptLines = 0;
    unsigned seed = 20240101;
};

// Fills the open database of the program (Database::db()). False with the
// database's message.
bool generate(const Options &options, QString *error = nullptr);

// The day the reminder benchmarks take as today: after every generated order,
// with the weddings and pick-ups of the recent orders still ahead.
QDate today();

// The code of the n-th generated member / category / product (n from 0).
QString memberCode(int n);
QString categoryCode(int n);
QString productCode(int n);
// The number of the large order (Options::largeOrderLines); no other generated order is of its day.
QString largeOrderNumber();
// The member-account documents of Options::receiptLines (each in its own table).
QString receiptNumber();
QString topUpNumber();
QString redemptionNumber();

// A fresh temporary home folder with the delivered database, opened as the
// program's database; closed and removed again when destroyed.
class FreshHome
{
public:
    FreshHome();
    ~FreshHome();
    FreshHome(const FreshHome &) = delete;
    FreshHome &operator=(const FreshHome &) = delete;

    bool isOpen() const { return m_open; }
    QString error() const { return m_error; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_open = false;
    QString m_error;
};

} // namespace LargeDataset
