#pragma once
#include "core/db/document.h"
#include "masterdata/customer_search.h"
#include "orders/order_line_rules.h"

#include <QStringList>
#include <QVariantMap>
#include <optional>

// The wedding order: header xsd_zb, lines xsd_mx, numbers of type "XSD".
// Its lines follow the sales line rules (OrderLineRules: price tier,
// discount, R2 and its adjust, points, area); the price tier and discount
// rate come from the customer, the points rule from the store.
class OrderDocument : public Document
{
    Q_OBJECT
public:
    static constexpr const char *numberType = "XSD";
    static const QStringList &paymentMethods(); // "现金", "刷卡", "充值抵扣", …

    explicit OrderDocument(QObject *parent = nullptr);

    // ---- Store settings (read when the window is shown) ----
    // StorePointsRule := bm_gsxx.xjf; the discount rate := bm_gsxx.TZK (1 when empty).
    void readStoreSettings();
    double discountRate() const { return m_rules.discountRate(); }
    int priceLevel() const { return m_rules.priceLevel(); }
    // The rules its lines follow.
    const OrderLineRules &lineRules() const { return m_rules; }
    // "0" … "5": 原价, 售价一 … 售价五; the price of lines added afterwards.
    void setPriceLevel(int level);

    // ---- Lists of the header's drop-downs ----
    struct Lists
    {
        QStringList employees; // bm_yg.mc in table order
        QString currentEmployee; // the logged-in user's name
        // Why the staff boxes may stay empty: no employee with a name, or a failed read.
        Outcome employeesRead;
        QStringList packages;  // bm_txlb.mc
        bool packagesOk = true;
        QStringList hotels;    // bm_xm.mc
        bool hotelsOk = true;
    };
    Lists readLists() const;

    // 新增: a new number (used numbers skipped), the company's default
    // customer, the logged-in user as every staff member and as ZDR.
    Outcome newOrder();

    // ---- Customer ----
    using CustomerMatch = CustomerSearch::Match;
    using CustomerSearch = CustomerSearch::Result;
    // The members the text of the code box stands for: exact code when `exact`
    // or the text is "999"; otherwise code, card, name, pinyin initials or
    // telephone containing the text (matched literally).
    CustomerSearch findCustomer(const QString &text, bool exact) const;
    // Puts that member on the order: KHBM, KHMC, the wedding date YYRQ (when
    // the member has one), the price level from its tier, the discount rate
    // (its ZK when positive, else the store's TZK), the account shown, JF.
    // Refused while a stored-value deposit or a repayment stands
    // ("当前单据已收款，不能更换客户！") or when the order is booked.
    Outcome setCustomer(const QString &code);
    bool isWalkIn() const; // KHBM "999": the name may be typed
    double customerDebt() const { return m_customerDebt; }     // E_zhqk
    double customerBalance() const { return m_customerBalance; } // E_zhye

    // ---- Lines ----
    // Appends an empty line (the order's number as its ID); -1 when the order is frozen.
    int appendLine();
    // Fills the line from the product of that code (the SPBM rule). An unknown
    // code removes the line and fails with "您输入的编码不存在0！".
    Outcome setLineProduct(int row, const QString &code);
    // Typing into a line cell by the user (rights 14 for prices, frozen orders
    // refused without a word); the refusal is the caller's to show.
    EditVerdict editLine(int row, const QString &field, const QVariant &value);

    // The quick entry of text typed into 选择商品 with `currentRow` the grid's line.
    struct QuickEntry
    {
        enum class Result { Nothing, Priced, Placed, NotFound, Several, Picker, Failed } result = Result::Nothing;
        int row = -1;      // the line priced or placed
        QString text;      // for Several: the text to list
        // For NotFound and Failed, what the window tells (an information box, caption "提示").
        Outcome outcome;
    };
    // NotFound: no product matches ("您输入的商品不存在！"); the order is unchanged.
    // Failed: the search or the filling of the line failed ("您输入的编码不存在3！"
    // with the database's words).
    QuickEntry quickEntry(const QString &text, int currentRow);
    // A product picked from a list for the quick entry: fills `currentRow`
    // when that line has no product, else a new line. Returns the line, or -1
    // with the SPBM rule's refusal in *why (see setLineProduct).
    int placeProduct(const QString &code, int currentRow, Outcome *why = nullptr);
    // Expands a package (bm_txlb name) into lines at its prices and quantities; TXMC := name.
    Outcome expandPackage(const QString &packageName);

    // ZJE, ZSL, ZML, ZMJ from the lines; JF from their points ("999": 0).
    void recalcTotals();
    bool isDoublePoints() const;
    // 双倍积分 / 取消双倍: every line's points doubled or single.
    Outcome setDoublePoints(bool doubled);

    // ---- Stages: each one transaction with the save ----
    Outcome takeDeposit(double amount, const QString &method);        // 预收订金
    Outcome cancelDeposit(double *amountBack);                        // 取消预约 (right "12")
    Outcome completeDecoration(double amount, const QString &method); // 完成场布
    Outcome cancelDecoration();                                       // 取消完成 (right "12")
    // What the window asks before 收取尾款 of that amount, empty for nothing:
    // with [xsd] qk "T" and an amount below the stored QK,
    // "当前单据存在欠款，是否继续审核？" (a payment the stored value cannot
    // cover asks nothing: the payment itself is refused).
    QString finalPaymentQuestion(double amount, const QString &method) const;
    // 收取尾款 (the question above answered Yes, or not asked).
    Outcome takeFinalPayment(double amount, const QString &method);
    Outcome cancelFinalPayment(double *amountBack);                   // 取消收款 (right "12")
    Outcome setCompleted(bool completed);                             // 完成 / 取消 (hidden)

    // 删除 (checks on the stored order; "删除成功!" on success).
    Outcome deleteOrder();

    // The user's own rights, read again from the user's row by code.
    static bool userHasRight(const QString &code);

private:
    static DocumentSpec makeSpec(OrderDocument *self);
    void onLineChanged(RecordSet &set, int row, const QString &field);
    void fillFromProduct(int row, const QVariantMap &product);
    void setLine(int row, const QString &field, const QVariant &value);
    double lineNumber(int row, const QString &field) const;
    void loadAccount(const QString &code);
    Outcome checkBalance(double amount, const QString &method, const QString &code) const;
    Outcome prepare();

    double m_storeDiscount = 1.0;
    double m_customerDebt = 0;
    double m_customerBalance = 0;
    int m_ruleDepth = 0;
    OrderLineRules m_rules; // after the base: it holds the base's line set
};
