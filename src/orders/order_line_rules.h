#pragma once
#include <QString>
#include <QVariantMap>

class RecordSet;

// The rules of a sales line: what a wedding order's line does when a field
// is set, and what a sales return's line will do. Each field's rule runs
// whenever the field is set, so they cascade; R2 is the line rounding
// Money::R2, "adjust" takes a further cent off a negative amount:
//   ZQDJ / ZK: DJ := R2(ZK × ZQDJ), JE := R2(SL × DJ) adjusted, ML := R2(SL × (DJ − JJ)), points
//   DJ:        JE := R2(SL × DJ) adjusted, ML := R2(SL × (DJ − JJ)), points
//   SL:        JE := R2(SL × DJ) adjusted, MJ := R2(product area × SL), ML, points
//   JE:        ML := R2(JE − SL × JJ), points (DJ stays)
//   SPBM:      the line is filled from its product at the price tier, with the discount rate
// Points: with TJF the points amount TJFJE is JE; MXJF := TJFJE / JFGZ when
// JFGZ is a number, else / the store's rule (bm_gsxx.xjf); a rule of 0 or no
// usable rule earns 0. Doubled points double every line's MXJF.
//
// The rules write through the line set; while they write, isApplying() is
// true, so that the document does not run them again for their own writes.
class OrderLineRules
{
public:
    explicit OrderLineRules(RecordSet *lines) : m_lines(lines) {}

    // The store's points rule (bm_gsxx.xjf as text).
    void setStoreRule(const QString &rule) { m_storeRule = rule; }
    // "0" … "5": 原价, 售价一 … 售价五, the price of products filled in afterwards.
    int priceLevel() const { return m_priceLevel; }
    void setPriceLevel(int level);
    // The price level a member's tier (bm_kh.JG: "原价", "售价一" …) stands for; -1 for none.
    static int priceLevelOfTier(const QString &tier);
    // The discount rate of products that take the discount.
    double discountRate() const { return m_discountRate; }
    void setDiscountRate(double rate) { m_discountRate = rate; }
    bool doublePoints() const { return m_doublePoints; }
    // Whether points are doubled from now on (lines keep theirs until their rules run).
    void setDoublePoints(bool doubled) { m_doublePoints = doubled; }
    // Whether the lines as they stand hold doubled points: every line that
    // earns points holds twice its single points.
    bool linesHoldDoublePoints() const;

    // The product columns a line takes (empty when there is no such product).
    static QVariantMap productRow(const QString &code);

    // The rule of `field` on that line (the field has just been set).
    void apply(int row, const QString &field);
    // Fills the line from its product: name, cost (CBJJ, else JJ), the price
    // of the level, the discount (when the product takes it), one of it,
    // amount adjusted, margin and points.
    void fillFromProduct(int row, const QVariantMap &product);
    // The line's points at single rate.
    double singlePoints(int row) const;
    void applyPoints(int row);

    bool isApplying() const { return m_depth > 0; }
    double number(int row, const QString &field) const;

private:
    void set(int row, const QString &field, const QVariant &value);
    void adjustAndMargin(int row);

    RecordSet *m_lines;
    QString m_storeRule;
    int m_priceLevel = 0;
    double m_discountRate = 1.0;
    bool m_doublePoints = false;
    int m_depth = 0;
};
