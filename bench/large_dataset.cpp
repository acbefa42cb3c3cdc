/*
 * Fills the open database with a large, reproducible data set: members, categories, products,
 * orders with their lines, points goods, one receipt, a top-up and a redemption, and the dates the
 * reminder lists read. generate runs every step inside one transaction with an enlarged page
 * cache, in a fixed order. Members and products come first, because OrderWriter prices each line
 * from their in-memory records, and the reminder dates come last from a generator of their own.
 * The randomness comes from Generators seeded from Options::seed, so the same Options give the
 * same rows. FreshHome points the program at a temporary home, opens its default data file and
 * closes it again when destroyed.
 */
#include "large_dataset.h"

#include "accounts/receipt_document.h"
#include "core/db/database.h"
#include "core/home.h"
#include "core/text/money.h"
#include "core/session.h"

#include <QDate>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace LargeDataset {

namespace {
// Products are dealt to the categories by n % 50, both in generateProducts and in productCode, so
// the codes and the stored rows agree.
const int kCategories = 50;

// A Chinese character with its pinyin initial, so that the quick-search code
// (JP) of a generated name costs no lookup.
struct Hanzi
{
    const char *text;
    // An uppercase ASCII letter appended directly to JP.
    char initial;
};

// Drawn uniformly by Generator::pick; walk-in customers' names also take a surname from here.
const Hanzi kSurnames[] = {
    {"王", 'W'}, {"李", 'L'}, {"张", 'Z'}, {"刘", 'L'}, {"陈", 'C'}, {"杨", 'Y'}, {"黄", 'H'}, {"赵", 'Z'},
    {"吴", 'W'}, {"周", 'Z'}, {"徐", 'X'}, {"孙", 'S'}, {"马", 'M'}, {"朱", 'Z'}, {"胡", 'H'}, {"郭", 'G'},
    {"何", 'H'}, {"高", 'G'}, {"林", 'L'}, {"罗", 'L'}, {"郑", 'Z'}, {"梁", 'L'}, {"谢", 'X'}, {"宋", 'S'},
    {"唐", 'T'}, {"许", 'X'}, {"韩", 'H'}, {"冯", 'F'}, {"邓", 'D'}, {"曹", 'C'}, {"彭", 'P'}, {"曾", 'Z'},
    {"肖", 'X'}, {"田", 'T'}, {"董", 'D'}, {"袁", 'Y'}, {"潘", 'P'}, {"于", 'Y'}, {"蒋", 'J'}, {"蔡", 'C'},
    {"余", 'Y'}, {"杜", 'D'}, {"叶", 'Y'}, {"程", 'C'}, {"苏", 'S'}, {"魏", 'W'}, {"吕", 'L'}, {"丁", 'D'},
    {"任", 'R'}, {"沈", 'S'},
};

const Hanzi kGiven[] = {
    {"伟", 'W'}, {"芳", 'F'}, {"娜", 'N'}, {"敏", 'M'}, {"静", 'J'}, {"丽", 'L'}, {"强", 'Q'}, {"磊", 'L'},
    {"军", 'J'}, {"洋", 'Y'}, {"勇", 'Y'}, {"艳", 'Y'}, {"杰", 'J'}, {"娟", 'J'}, {"涛", 'T'}, {"明", 'M'},
    {"超", 'C'}, {"秀", 'X'}, {"霞", 'X'}, {"平", 'P'}, {"刚", 'G'}, {"桂", 'G'}, {"英", 'Y'}, {"华", 'H'},
    {"玉", 'Y'}, {"兰", 'L'}, {"红", 'H'}, {"梅", 'M'}, {"琳", 'L'}, {"婷", 'T'}, {"雪", 'X'}, {"慧", 'H'},
    {"颖", 'Y'}, {"佳", 'J'}, {"欣", 'X'}, {"怡", 'Y'}, {"晨", 'C'}, {"浩", 'H'}, {"宇", 'Y'}, {"轩", 'X'},
    {"子", 'Z'}, {"涵", 'H'}, {"梓", 'Z'}, {"萱", 'X'}, {"诺", 'N'}, {"思", 'S'}, {"雨", 'Y'}, {"嘉", 'J'},
    {"文", 'W'}, {"博", 'B'}, {"然", 'R'}, {"鑫", 'X'}, {"建", 'J'}, {"国", 'G'}, {"志", 'Z'}, {"海", 'H'},
    {"春", 'C'}, {"晓", 'X'}, {"婉", 'W'}, {"倩", 'Q'},
};

// Three-digit prefixes followed by eight random digits give eleven-digit phone numbers.
const char *const kPhonePrefixes[] = {"138", "139", "135", "136", "137", "150", "151", "152", "158",
                                      "159", "186", "187", "188", "177", "199", "133", "189"};
const char *const kCities[] = {"北京市朝阳区", "上海市浦东新区", "广州市天河区", "深圳市南山区", "杭州市西湖区",
                               "成都市武侯区", "南京市鼓楼区", "武汉市洪山区", "西安市雁塔区", "长沙市岳麓区",
                               "苏州市姑苏区", "重庆市渝中区"};
const char *const kRoads[] = {"人民路", "解放路", "中山路", "建设路", "和平路", "新华路", "长江路", "幸福路"};
const char *const kCompanies[] = {"中国银行", "市第一医院", "实验中学", "华为技术", "腾讯科技",
                                  "国家电网", "市税务局", "建设银行", "阿里巴巴", "个体经营"};
// The four empty entries make an empty remark the most frequent draw, 4 in 10.
const char *const kRemarks[] = {"", "", "", "", "老客户介绍", "婚纱照套系A", "需要提前预约", "对价格敏感",
                                "喜欢户外拍摄", "VIP 客户"};
// The delivered levels (BM_KHJB) by their lower bound of points; a member's
// JB holds the level's name and ZK its discount, as RecalcMemberLevel leaves them.
struct Level
{
    const char *name;
    double from;
    double discount;
};
// Ordered from the highest bound down, so the first level whose bound the points reach is the
// member's: 6 000 points pass 钻石会员 (20 000) and stop at 金卡会员 (5 000), discount 0.9.
const Level kLevels[] = {{"钻石会员", 20000, 0.85}, {"金卡会员", 5000, 0.9}, {"银卡会员", 1000, 0.95}, {"普通会员", 0, 1.0}};
const Level &levelFor(double points)
{
    for (const Level &l : kLevels)
        if (points >= l.from)
            return l;
    // Not reached for points of zero or more, since the last bound is 0; negative points fall back
    // to the lowest level.
    return kLevels[std::size(kLevels) - 1];
}
// The price tier a member buys at (JG), mostly the plain price.
const char *const kTiers[] = {"原价", "原价", "原价", "原价", "原价", "原价", "售价一", "售价一", "售价二", "售价三"};

struct ProductKind
{
    const char *name;
    const char *jp;
    const char *category;
    const char *unit;
    double basePrice;
};
// Twelve kinds, each with a category code from 01 to 04; categories and products take a kind by
// their index modulo 12.
const ProductKind kProducts[] = {
    {"婚纱", "HS", "01", "套", 2999},   {"礼服", "LF", "01", "套", 1299},   {"西装", "XZ", "01", "套", 1599},
    {"相册", "XC", "02", "本", 399},    {"相框", "XK", "02", "个", 129},    {"水晶摆台", "SJBT", "02", "个", 259},
    {"头纱", "TS", "03", "件", 99},     {"手捧花", "SPH", "03", "束", 188}, {"婚鞋", "HX", "03", "双", 299},
    {"化妆套餐", "HZTC", "04", "次", 599}, {"外景拍摄", "WJPS", "04", "次", 1999}, {"精修照片", "JXZP", "04", "张", 50},
};

// Yuan per point for a category's JFGZ; 10 appears three times, so it is drawn 3 times in 8.
const int kPointRules[] = {1, 5, 10, 10, 10, 20, 50, 100};

class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // Both bounds are inclusive.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    // True for draws 1 to percent out of 1 to 100, so chance(70) holds 70 times in 100.
    bool chance(int percent) { return between(1, 100) <= percent; }
    // Takes a built-in array by reference so N is its element count, and draws an index in [0, N −
    // 1].
    template <typename T, size_t N> const T &pick(const T (&items)[N]) { return items[size_t(between(0, int(N) - 1))]; }
    double money(double low, double high)
    {
        // Drawn from [low, high), then rounded by Money::roundMoney.
        return Money::roundMoney(std::uniform_real_distribution<double>(low, high)(m_rng));
    }
    QString digits(int count)
    {
        // Every character is written in the loop, so the uninitialized buffer is never read.
        QString s(count, Qt::Uninitialized);
        for (int i = 0; i < count; ++i)
            s[i] = QLatin1Char(char('0' + between(0, 9)));
        return s;
    }
    QString date(const QDate &from, int spanDays)
    {
        // A day from `from` up to and including spanDays later, as yyyy-MM-dd.
        return from.addDays(between(0, spanDays)).toString(QStringLiteral("yyyy-MM-dd"));
    }

private:
    std::mt19937 m_rng;
};

// One prepared statement with positional binds; throws DbError on failure.
class Insert
{
public:
    // Prepares the statement once. Each row binds its values in order with << and then calls exec,
    // which resets the position so the next row starts at the first placeholder. A failed prepare
    // or exec throws DbError, which generate turns into its error text.
    Insert(const QString &sql) : m_query(Database::db())
    {
        if (!m_query.prepare(sql))
            throw DbError(m_query.lastError().text());
    }
    Insert &operator<<(const QVariant &value)
    {
        m_query.bindValue(m_next++, value);
        return *this;
    }
    void exec()
    {
        if (!m_query.exec())
            throw DbError(m_query.lastError().text());
        m_next = 0;
    }
    ~Insert() { m_query.finish(); }

private:
    QSqlQuery m_query;
    int m_next = 0;
};

// What the orders take from a generated member and product.
struct MemberInfo
{
    QString name;
    QString phone;
    int tier; // index of its price tier in kTiers' names: 0 原价, 1 售价一 …
    double discount;
};
struct ProductInfo
{
    QString code, name, barCode, model, unit, rule;
    double cost;
    double prices[3]; // LSJ, SJ1, SJ2
    bool takesDiscount;
};

// Maps a tier name to its position among the six names, and an unknown name gives 0, the plain
// price; kTiers only draws the first four, so the index is at most 3.
int tierIndex(const char *tier)
{
    static const char *const names[] = {"原价", "售价一", "售价二", "售价三", "售价四", "售价五"};
    for (int i = 0; i < int(std::size(names)); ++i)
        if (qstrcmp(names[i], tier) == 0)
            return i;
    return 0;
}

// Draws a member's price tier, keeping its index for the order lines.
const char *tierOf(Generator &g, int *index)
{
    const char *tier = g.pick(kTiers);
    *index = tierIndex(tier);
    return tier;
}

// Writes count members with codes memberCode(0) to memberCode(count − 1) and records, for each,
// what the orders need. The 29 values bound per row must follow the INSERT's column order.
void generateMembers(Generator &g, int count, std::vector<MemberInfo> *info)
{
    Insert q(QStringLiteral(
        "INSERT INTO bm_kh (BM, MC, KH, JP, XB, DH, QQ, SR, HQ, DW, DZ, ZJLX, ZJ, JB, JG, ZK, ZJF, DXJF, SYJF, "
        "LJXF, ZHYE, ZHQK, RQ, TSJ, QF, BZ, JSRBM, JSR, JSRJF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Birthdays fall from 1965 over 12 000 days, weddings from 2018 over 2 900 days, and join
    // dates from 2010 over 5 000 days.
    const QDate birthFrom(1965, 1, 1), weddingFrom(2018, 1, 1), joinedFrom(2010, 1, 1);
    // Kept so an introduced member can store its introducer's name by index.
    std::vector<QString> names;
    names.reserve(size_t(count));
    info->reserve(size_t(count));
    for (int n = 0; n < count; ++n) {
        const Hanzi &surname = g.pick(kSurnames);
        const Hanzi &first = g.pick(kGiven);
        QString name = QString::fromUtf8(surname.text) + QString::fromUtf8(first.text);
        QString jp = QString(QLatin1Char(surname.initial)) + QLatin1Char(first.initial);
        // Seven names in ten get a second given character, so a name has two or three characters
        // and JP the same number of initials: 王伟芳 gives WWF.
        if (g.chance(70)) {
            const Hanzi &second = g.pick(kGiven);
            name += QString::fromUtf8(second.text);
            jp += QLatin1Char(second.initial);
        }
        names.push_back(name);
        const QString phone = QString::fromLatin1(g.pick(kPhonePrefixes)) + g.digits(8);
        const QString address = QString::fromUtf8(g.pick(kCities)) + QString::fromUtf8(g.pick(kRoads)) +
                                QString::number(g.between(1, 999)) + QStringLiteral("号") +
                                QString::number(g.between(1, 30)) + QStringLiteral("栋") +
                                QString::number(g.between(101, 2505));
        // Points run from 0 to 30 000. Three members in ten have used some of them, and the
        // columns take points as ZJF, used as DXJF and the remainder as SYJF.
        const double points = g.between(0, 30000);
        const double used = g.chance(30) ? double(g.between(0, int(points))) : 0.0;
        const Level &level = levelFor(points);
        const QVariant none;
        // tier starts at 0 and is filled in by tierOf while the row is bound.
        MemberInfo member{name, phone, 0, level.discount};
        // Some members came through an earlier one; the introducer's own
        // credit is part of the points drawn above.
        const bool introduced = n > 0 && g.chance(8);
        // Only an earlier member can introduce, so member 0 is never introduced and the
        // introducer's name is already in names.
        const int introducer = introduced ? g.between(0, n - 1) : -1;
        // Since C++17 each operand of << is evaluated before the next, so the random draws happen
        // in binding order and the rows are repeatable. KH is C and the 1-based number in eight
        // digits, e.g. C00000001.
        q << memberCode(n) << name << QStringLiteral("C%1").arg(n + 1, 8, 10, QLatin1Char('0')) << jp
          << (g.chance(55) ? QStringLiteral("女") : QStringLiteral("男")) << phone
          << (g.chance(40) ? QVariant(g.digits(9)) : none) << (g.chance(80) ? QVariant(g.date(birthFrom, 12000)) : none)
          << (g.chance(60) ? QVariant(g.date(weddingFrom, 2900)) : none)
          << (g.chance(50) ? QVariant(QString::fromUtf8(g.pick(kCompanies))) : none) << address
          << QStringLiteral("身份证") << QString(QStringLiteral("3201") + g.digits(14)) << QString::fromUtf8(level.name)
          << QString::fromUtf8(tierOf(g, &member.tier)) << level.discount << points << used << points - used
          << g.money(0, 50000) << (g.chance(20) ? g.money(0, 5000) : 0.0) << (g.chance(5) ? g.money(0, 2000) : 0.0)
          << g.date(joinedFrom, 5000) << (g.chance(10) ? 1 : 0) << 0 << QString::fromUtf8(g.pick(kRemarks))
          << (introduced ? QVariant(memberCode(introducer)) : none)
          << (introduced ? QVariant(names[size_t(introducer)]) : none) << (g.chance(3) ? double(g.between(1, 50) * 10) : 0.0);
        q.exec();
        info->push_back(std::move(member));
    }
}

// 50 categories, each with its points rule (yuan per point), named after the
// kind of product it holds.
void generateCategories(Generator &g)
{
    Insert q(QStringLiteral("INSERT INTO bm_splb (BM, MC, JFGZ) VALUES (?, ?, ?)"));
    for (int c = 0; c < kCategories; ++c) {
        const ProductKind &k = kProducts[size_t(c) % std::size(kProducts)];
        // The name is the kind plus its round: c = 12 wraps back to the first kind, giving 婚纱系列2.
        q << categoryCode(c) << QStringLiteral("%1系列%2").arg(QString::fromUtf8(k.name)).arg(c / int(std::size(kProducts)) + 1)
          << QString::number(g.pick(kPointRules));
        q.exec();
    }
}

// Reads the categories' rules back in code order so product n can take the rule of its category n
// % 50. A category without a stored rule leaves the product's rule empty and its JFGZ NULL.
void generateProducts(Generator &g, int count, std::vector<ProductInfo> *info)
{
    std::vector<QString> rules;
    {
        QSqlQuery r = Db::execSql(QStringLiteral("SELECT JFGZ FROM bm_splb ORDER BY BM"));
        while (r.next())
            rules.push_back(r.value(0).toString());
    }
    Insert q(QStringLiteral("INSERT INTO bm_sp (BM, MC, JP, LB, TXM, XH, DW, SCCJ, SLHS, TDZ, TJF, JJ, LSJ, SJ1, SJ2, "
                            "KCSL, KCJE, BZ, JFGZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int n = 0; n < count; ++n) {
        const int category = n % kCategories;
        const ProductKind &k = kProducts[size_t(category) % std::size(kProducts)];
        // A random letter and the product's 1-based number, e.g. K-17; the number keeps names and
        // JP codes distinct.
        const QString model = QStringLiteral("%1-%2").arg(QLatin1Char(char('A' + g.between(0, 25)))).arg(n + 1);
        // The list price is 60% to 140% of the kind's base: a 婚纱 with a draw of 40 costs 2999 ×
        // 1.0 = 2999.00. The cost is 55% of the price.
        const double price = Money::roundMoney(k.basePrice * (0.6 + g.between(0, 80) / 100.0));
        const double cost = Money::roundMoney(price * 0.55);
        const double stock = g.between(0, 200);
        // 69 and eleven digits, thirteen in all.
        const QString barCode = QStringLiteral("69") + g.digits(11);
        // One product in ten takes the member discount (TDZ).
        const bool tdz = g.chance(10);
        const QString rule = size_t(category) < rules.size() ? rules[size_t(category)] : QString();
        // The in-memory record keeps the three prices in tier order for OrderWriter: LSJ, SJ1 at
        // 95% and SJ2 at 90%.
        info->push_back({productCode(n), QString::fromUtf8(k.name) + model, barCode, model, QString::fromUtf8(k.unit),
                         rule, cost, {price, Money::roundMoney(price * 0.95), Money::roundMoney(price * 0.9)}, tdz});
        // SLHS and TJF are bound as 1, and KCJE as stock times cost.
        q << productCode(n) << QString::fromUtf8(k.name) + model << QString::fromLatin1(k.jp) + model
          << categoryCode(category) << barCode << model << QString::fromUtf8(k.unit)
          << QStringLiteral("禾岚供应链") << 1 << (tdz ? 1 : 0) << 1 << cost << price
          << Money::roundMoney(price * 0.95) << Money::roundMoney(price * 0.9) << stock << Money::roundMoney(stock * cost)
          << QString() << (size_t(category) < rules.size() ? QVariant(rules[size_t(category)]) : QVariant());
        q.exec();
    }
}

const char *const kHotels[] = {"金陵饭店", "香格里拉大酒店", "希尔顿酒店", "万豪酒店", "喜来登酒店",
                               "皇冠假日酒店", "洲际酒店", "海鲜大酒楼", "花园酒店", "国际会议中心"};
// Cash most often; stored value now and then.
const char *const kMethods[] = {"现金", "现金", "现金", "现金", "刷卡", "微信支付",
                                "微信支付", "支付宝支付", "转账", "充值抵扣"};
const char *const kStaff = "系统管理员";
const int kOrderDays = 1800; // orders from 2019-01-01 over about five years

QString isoDate(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Amounts customers pay in steps are round hundreds, never more than is owed.
double roundHundreds(double amount, double cap)
{
    // Floors to a hundred, then clamps to [0, cap]: 1 234.56 with cap 900 gives 900, and −50 gives
    // 0.
    return std::min(cap, std::max(0.0, std::floor(amount / 100.0) * 100.0));
}

class OrderWriter
{
public:
    // Prepares the head and line inserts once and reuses them for every order. Members and
    // products are held by reference, so their vectors must outlive the writer.
    OrderWriter(Generator &g, const std::vector<MemberInfo> &members, const std::vector<ProductInfo> &products)
        : m_g(g), m_members(members), m_products(products),
          m_head(QStringLiteral(
              "INSERT INTO xsd_zb (ID, RQ, SJ, KHBM, KHMC, JBR, ZDR, SYR, SYZL, HQR, HZR, TXMC, JDMC, YYRQ, QXRQ, "
              "QXSJ, ZSL, ZMJ, ZJE, ZML, JF, YYSK, YYSK_RQ, YYSK_FS, YYSH, SS, SS_RQ, SS_FS, SH, QXSK, QXSK_RQ, "
              "QXSK_FS, QX, WC, QK, HK, BZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          m_line(QStringLiteral("INSERT INTO xsd_mx (ID, SPBM, SPMC, SLHS, TXM, XH, DW, SCCJ, ZQDJ, ZK, DJ, SL, JE, JJ, "
                                "ML, TDZ, TJF, TJFJE, JFGZ, MXJF) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                "?, ?, ?, ?, ?)"))
    {
    }

    // How far an order got: None has no payment, Deposit only the deposit, Booked also the
    // decoration payment (SS), and FinalPaid also the final payment.
    enum class Stage { None, Deposit, Booked, FinalPaid };

    // One order with its lines, priced as the order window prices them: the
    // member's price tier and discount, the line rules' rounding, points by
    // the product's rule.
    void write(const QString &id, const QDate &day, int member, const std::vector<int> &productIndexes, Stage stage)
    {
        // A negative member is a walk-in: code 999, a surname plus 先生, the plain price, no
        // discount and no points.
        const bool walkIn = member < 0;
        const MemberInfo *m = walkIn ? nullptr : &m_members[size_t(member)];
        double zsl = 0, zje = 0, zml = 0, points = 0;
        for (int p : productIndexes) {
            const ProductInfo &pr = m_products[size_t(p)];
            // The tiers beyond 售价二 have no generated price; those members buy at the list price.
            const int tier = m && m->tier < 3 ? m->tier : 0;
            const double price = pr.prices[tier];
            // The member discount applies only to products that take it.
            const double zk = pr.takesDiscount && m ? m->discount : 1.0;
            // Each step is rounded to cents: price 1000 at ZK 0.9 with quantity 2 gives DJ 900.00
            // and JE 1800.00.
            const double dj = Money::R2(zk * price);
            const double sl = m_g.between(1, 3);
            const double je = Money::R2(sl * dj);
            const double ml = Money::R2(sl * (dj - pr.cost));
            const double rule = pr.rule.toDouble();
            // A line's points are its amount over the yuan-per-point rule, so JE 1800 under rule
            // 10 gives 180; an empty or zero rule gives none.
            const double mxjf = rule > 0 ? je / rule : 0.0;
            zsl += sl;
            zje += je;
            zml += ml;
            points += mxjf;
            m_line << id << pr.code << pr.name << 1 << pr.barCode << pr.model << pr.unit << QStringLiteral("禾岚供应链")
                   << price << zk << dj << sl << je << pr.cost << ml << (pr.takesDiscount ? 1 : 0) << 1 << je << pr.rule
                   << mxjf;
            m_line.exec();
        }
        zje = Money::roundMoney(zje);
        // The wedding falls 7 to 120 days after the order day, and the pick-up (QXRQ) is written
        // 15 days after the wedding.
        const QDate wedding = day.addDays(m_g.between(7, 120));
        const QVariant none;
        const QString name = walkIn ? QString::fromUtf8(m_g.pick(kSurnames).text) + QStringLiteral("先生") : m->name;

        // The payments in their order: deposit when the order is taken,
        // decoration on the wedding day, the rest within two weeks after.
        double yysk = 0, ss = 0, qxsk = 0;
        // The Deposit stage always has a deposit, Booked and FinalPaid have one 85 times in 100,
        // and None never does.
        const bool deposit = stage != Stage::None && (stage == Stage::Deposit || m_g.chance(85));
        if (deposit)
            yysk = roundHundreds(zje * m_g.between(20, 50) / 100.0, zje);
        if (stage == Stage::Booked || stage == Stage::FinalPaid)
            ss = roundHundreds((zje - yysk) * m_g.between(30, 60) / 100.0, zje - yysk);
        // Nine final payments in ten clear the rest; the others pay 80% of it in hundreds, which
        // leaves an amount owed.
        if (stage == Stage::FinalPaid)
            qxsk = Money::roundMoney(m_g.chance(90) ? zje - yysk - ss : roundHundreds((zje - yysk - ss) * 0.8, zje - yysk - ss));
        const bool booked = stage == Stage::Booked || stage == Stage::FinalPaid;
        // A method is drawn only for a paid stage, so unpaid stages use no random draw here.
        auto method = [&](bool paid) { return paid ? QVariant(QString::fromUtf8(m_g.pick(kMethods))) : none; };
        const QVariant t = QStringLiteral("T"), f = QStringLiteral("F");
        // The time is HH:mm from 09:00 to 20:59.
        m_head << id << isoDate(day)
               << QStringLiteral("%1:%2").arg(m_g.between(9, 20), 2, 10, QLatin1Char('0')).arg(m_g.between(0, 59), 2, 10,
                                                                                                QLatin1Char('0'))
               << (walkIn ? QStringLiteral("999") : memberCode(member)) << name;
        // JBR, ZDR, SYR, SYZL, HQR and HZR all get the same staff name.
        for (int i = 0; i < 6; ++i)
            m_head << QString::fromUtf8(kStaff);
        // JF rounds the points to six places before truncating, so a floating sum such as
        // 179.9999999 counts as 180.
        m_head << (m_g.chance(20) ? QVariant(QStringLiteral("婚纱照套系A")) : none)
               << QString::fromUtf8(m_g.pick(kHotels)) << isoDate(wedding) << isoDate(wedding.addDays(15))
               << QStringLiteral("下午") << zsl << 0.0 << zje << Money::roundMoney(zml)
               << (walkIn ? 0.0 : std::trunc(std::round(points * 1e6) / 1e6));
        // Each payment binds its amount, date, method and flag. The deposit is dated the order
        // day, the decoration payment the wedding day, and the final payment 0 to 14 days after
        // the wedding; WC is T for 80% of fully paid orders.
        m_head << yysk << (deposit ? QVariant(isoDate(day)) : none) << method(deposit) << (deposit ? t : f);
        m_head << ss << (booked ? QVariant(isoDate(wedding)) : none) << method(booked) << (booked ? t : f);
        const bool finalPaid = stage == Stage::FinalPaid;
        m_head << qxsk << (finalPaid ? QVariant(isoDate(wedding.addDays(m_g.between(0, 14)))) : none)
               << method(finalPaid) << (finalPaid ? t : f) << (finalPaid && m_g.chance(80) ? t : f);
        // An order that never reached a stage has no amount owed recorded.
        m_head << (stage == Stage::None ? none : QVariant(Money::roundMoney(zje - yysk - ss - qxsk))) << 0.0
               << QString::fromUtf8(m_g.pick(kRemarks));
        m_head.exec();
    }

private:
    Generator &m_g;
    const std::vector<MemberInfo> &m_members;
    const std::vector<ProductInfo> &m_products;
    Insert m_head;
    Insert m_line;
};

// The receipt's orders are of a day after every other generated order.
const QDate kReceiptOrderDay(2024, 1, 2);
// Numbered like the counter's orders, with the day's counter starting from 1: n = 0 gives
// 2024010200000001.
QString receiptOrderNumber(int n)
{
    return kReceiptOrderDay.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000") +
           QStringLiteral("%1").arg(n + 1, 5, 10, QLatin1Char('0'));
}

// The member the account documents are on, from a third of the way through:
// the first none of whose orders is open (its receipt then holds exactly its
// own orders) and with points enough for any redemption drawn. -1: none.
int receiptMember(int members)
{
    for (int n = members / 3; n < members; ++n) {
        const QString code = memberCode(n);
        if (Db::scalarSql(QStringLiteral("SELECT COALESCE(SYJF, 0) FROM bm_kh WHERE BM = ?"), {code}).toDouble() < 10000)
            continue;
        // An open order is a booked one (YYSH or SH is T) whose QK rounds to a nonzero cent; the
        // first member with enough points and no such order is returned.
        if (!Db::scalarSql(QStringLiteral("SELECT 1 FROM xsd_zb WHERE KHBM = ? AND (YYSH = 'T' OR SH = 'T') "
                                          "AND ABS(ROUND(COALESCE(QK, 0), 2)) >= 0.005 LIMIT 1"),
                           {code})
                 .isValid())
            return n;
    }
    return -1;
}

// Does nothing when no order of any kind is asked for. Ordinary orders fall on 2019-01-01 plus 0
// to 1800 days, and the large order and the receipt's orders follow them.
void generateOrders(Generator &g, const Options &o, const std::vector<MemberInfo> &members,
                    const std::vector<ProductInfo> &products)
{
    if (o.orders <= 0 && o.largeOrderLines <= 0 && o.receiptLines <= 0)
        return;
    OrderWriter writer(g, members, products);
    const QDate from(2019, 1, 1);
    // One counter per possible day offset, so each day's numbers run 00001, 00002, … and no two
    // orders share an ID.
    std::vector<int> perDay(size_t(kOrderDays) + 1, 0);
    // Reused by every order: its linesPerOrder slots are redrawn for each one, so a product can
    // repeat within an order.
    std::vector<int> lines(size_t(std::max(0, o.linesPerOrder)));
    using Stage = OrderWriter::Stage;
    for (int n = 0; n < o.orders; ++n) {
        const int offset = g.between(0, kOrderDays);
        const QDate day = from.addDays(offset);
        // Numbers as the counter makes them: day, employee "000", five-digit counter of the day.
        const QString id = day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000") +
                           QStringLiteral("%1").arg(++perDay[size_t(offset)], 5, 10, QLatin1Char('0'));
        // One order in twenty is a walk-in.
        const int member = g.chance(5) ? -1 : g.between(0, o.members - 1);
        for (int &p : lines)
            p = g.between(0, o.products - 1);
        // Weddings long past went through every stage, a few were dropped;
        // the recent ones are spread over the stages.
        const int r = g.between(1, 100);
        Stage stage;
        // Orders older than the last 150 days are 3% None, 2% Deposit, 9% Booked and 86%
        // FinalPaid; the recent ones split 30, 40, 20 and 10.
        if (offset < kOrderDays - 150)
            stage = r <= 3 ? Stage::None : r <= 5 ? Stage::Deposit : r <= 14 ? Stage::Booked : Stage::FinalPaid;
        else
            stage = r <= 30 ? Stage::None : r <= 70 ? Stage::Deposit : r <= 90 ? Stage::Booked : Stage::FinalPaid;
        writer.write(id, day, member, lines, stage);
    }
    if (o.largeOrderLines > 0) {
        // Distinct products, so that booking it moves as many stock rows as it has lines.
        std::vector<int> big(size_t(o.largeOrderLines));
        // With 20 000 products and 1 000 lines the stride is 20, and the lines take products 10,
        // 30, 50, …. The minimum stride of 1 and the modulo keep indexes in range when lines
        // outnumber products.
        const int stride = std::max(1, o.products / o.largeOrderLines);
        for (int l = 0; l < o.largeOrderLines; ++l)
            big[size_t(l)] = (l * stride + stride / 2) % o.products;
        // Written on 2024-01-01 for the middle member, at the Deposit stage.
        writer.write(largeOrderNumber(), QDate(2024, 1, 1), o.members / 2, big, Stage::Deposit);
    }
    if (o.receiptLines > 0) {
        // Looked up only after the ordinary orders exist, because the member must have no open
        // order among them; every receipt order is Booked on kReceiptOrderDay.
        const int member = receiptMember(o.members);
        if (member < 0)
            throw DbError(QStringLiteral("no member without open orders and with 10 000 points left"));
        for (int n = 0; n < o.receiptLines; ++n) {
            for (int &p : lines)
                p = g.between(0, o.products - 1);
            writer.write(receiptOrderNumber(n), kReceiptOrderDay, member, lines, Stage::Booked);
        }
    }
    // A member owes what its booked orders still owe.
    Db::execSql(QStringLiteral("UPDATE bm_kh SET ZHQK = COALESCE((SELECT ROUND(SUM(COALESCE(Z.QK, 0)), 2) FROM xsd_zb Z "
                               "WHERE Z.KHBM = bm_kh.BM AND Z.SH = 'T'), 0)"));
}

const char *const kPointsGoods[] = {"保温杯", "晴雨伞", "水晶相框", "情侣抱枕", "毛巾礼盒", "电饭煲",
                                    "蓝牙音箱", "香薰蜡烛", "婚礼红包", "喜糖礼盒", "红酒对杯", "床上四件套"};
const int kGoodPoints[] = {100, 200, 300, 500, 800, 1000, 2000};

void generatePointsGoods(Generator &g, int count)
{
    Insert q(QStringLiteral("INSERT INTO bm_jfsp (BM, MC, XH, DW, JF, KCSL, BZ) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int n = 0; n < count; ++n) {
        // Codes run JF0001, JF0002, …, and a name takes the round of its good, as the categories
        // do.
        q << QStringLiteral("JF%1").arg(n + 1, 4, 10, QLatin1Char('0'))
          << QString::fromUtf8(g.pick(kPointsGoods)) + QString::number(n / int(std::size(kPointsGoods)) + 1)
          << QStringLiteral("G-%1").arg(n + 1) << QStringLiteral("个") << double(g.pick(kGoodPoints))
          << double(g.between(0, 500)) << QString();
        q.exec();
    }
}

// The receipt, top-up and redemption of Options::receiptLines, as their
// windows save them before the audit.
void generateAccountDocuments(const Options &o)
{
    if (o.receiptLines <= 0)
        return;
    // The receipt's member is read back from the first receipt order rather than looked up again.
    const QString member =
        Db::scalarSql(QStringLiteral("SELECT KHBM FROM xsd_zb WHERE ID = ?"), {receiptOrderNumber(0)}).toString();
    const QString name = Db::scalarSql(QStringLiteral("SELECT MC FROM bm_kh WHERE BM = ?"), {member}).toString();
    const QString staff = QString::fromUtf8(kStaff);
    const QString day = QStringLiteral("2024-01-05");
    const QString first = receiptOrderNumber(0), last = receiptOrderNumber(o.receiptLines - 1);

    // One receipt line per receipt order, copied from its head, with BCSK (collected now) equal to
    // the amount owed. The BETWEEN works on the IDs as text because they share a prefix and have a
    // fixed width.
    Db::execSql(QStringLiteral("INSERT INTO skd_mx (ID, DJLX, DJ_ID, RQ, JBR, ZDR, ZSL, ZJE, SS, QK, BCSK, BZ) "
                               "SELECT ?, ?, ID, RQ, JBR, ZDR, ZSL, ZJE, SS, QK, QK, BZ FROM xsd_zb "
                               "WHERE ID BETWEEN ? AND ? ORDER BY ID"),
                {receiptNumber(), ReceiptDocument::orderType, first, last});
    // The head's SS is the sum of its lines' BCSK, rounded to cents.
    const double total =
        Db::scalarSql(QStringLiteral("SELECT ROUND(SUM(BCSK), 2) FROM skd_mx WHERE ID = ?"), {receiptNumber()}).toDouble();
    Db::execSql(QStringLiteral("INSERT INTO skd_zb (ID, RQ, KHBM, KHMC, JBR, ZDR, SS, CS, SH, BZ) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 'F', '')"),
                {receiptNumber(), day, member, name, staff, staff, total});

    // A top-up of 1 000 with 200 given on top, 1 200 in all, plus 50 bonus points, left unaudited.
    Db::execSql(QStringLiteral("INSERT INTO czd_zb (ID, RQ, KHBM, KH, JE, ZS, ZJE, ZSJF, SH, BZ) "
                               "VALUES (?, ?, ?, ?, 1000, 200, 1200, 50, 'F', '')"),
                {topUpNumber(), day, member, name});

    if (o.pointsGoods <= 0)
        return;
    // Three goods spread over the list, one of each: at most 6 000 points.
    for (int l = 0; l < 3; ++l) {
        // With 300 goods the lines take JF0001, JF0101 and JF0201; a good costs at most 2 000
        // points.
        const QString good = QStringLiteral("JF%1").arg(l * o.pointsGoods / 3 + 1, 4, 10, QLatin1Char('0'));
        Db::execSql(QStringLiteral("INSERT INTO djf_mx (ID, SPBM, SPMC, DW, SL, JF, BZ) "
                                   "SELECT ?, BM, MC, DW, 1, JF, '' FROM bm_jfsp WHERE BM = ?"),
                    {redemptionNumber(), good});
    }
    // The head sums its lines' points and quantities, so it has to be written after them.
    Db::execSql(QStringLiteral("INSERT INTO djf_zb (ID, RQ, KHBM, KH, JBR, BCJF, ZSL, SH, BZ) "
                               "SELECT ?, ?, ?, ?, ?, SUM(JF), SUM(SL), 'F', '' FROM djf_mx WHERE ID = ?"),
                {redemptionNumber(), day, member, name, staff, redemptionNumber()});
}

} // namespace

QString receiptNumber() { return QStringLiteral("2024010500000001"); }
QString topUpNumber() { return QStringLiteral("2024010500000001"); }
QString redemptionNumber() { return QStringLiteral("2024010500000001"); }

QString largeOrderNumber() { return QStringLiteral("2024010100000001"); }

// Six digits counted from 1, so member 0 is 000001.
QString memberCode(int n) { return QStringLiteral("%1").arg(n + 1, 6, 10, QLatin1Char('0')); }
// Two digits counted from 1, so category 0 is 01.
QString categoryCode(int c) { return QStringLiteral("%1").arg(c + 1, 2, 10, QLatin1Char('0')); }
// Products are dealt to the categories in turn: the n-th is the
// (n / 50 + 1)-th of its category.
QString productCode(int n)
{
    // The category, then the product's round within it: product 0 is 010001 and product 51 is
    // 020002.
    return categoryCode(n % kCategories) + QStringLiteral("%1").arg(n / kCategories + 1, 4, 10, QLatin1Char('0'));
}

namespace {

// What the reminders read, drawn after everything else from a generator of
// their own, so that the rows the other benchmarks use come out as before.
void generateReminderDates(const Options &o)
{
    // Seeded from seed + 6, apart from the main generator, so drawing these dates leaves every
    // other table's rows unchanged.
    Generator g(o.seed + 6);
    {
        Insert q(QStringLiteral("UPDATE bm_kh SET SR = NULL, SRBAK = ? WHERE BM = ?"));
        for (int n = 0; n < o.members; ++n) {
            // A quarter of the members get a lunar birthday in SRBAK, and their SR is cleared.
            if (!g.chance(25))
                continue;
            // A lunar birthday is stored as the date of its lunar month and day.
            const int month = g.between(1, 12);
            // Days up to 28 in February and 30 in other months give a valid date in every year.
            const QDate born(g.between(1965, 1997), month, g.between(1, month == 2 ? 28 : 30));
            q << isoDate(born) << memberCode(n);
            q.exec();
        }
    }
    // ZJRQ becomes the member's latest order day, or its join date RQ when it has no orders; MAX
    // finds the latest because the dates are ISO text.
    Db::execSql(QStringLiteral("UPDATE bm_kh SET ZJRQ = COALESCE((SELECT MAX(Z.RQ) FROM xsd_zb Z WHERE Z.KHBM = bm_kh.BM), RQ)"));

    // Orders of the generator's fixed days (the large order, the receipt's
    // orders) stay as the other benchmarks expect them.
    std::vector<std::pair<QString, QDate>> near;
    {
        // Orders whose wedding falls from 60 days before today to 90 after. RQ before 2024-01-01
        // leaves out the large order and the receipt's orders.
        QSqlQuery r = Db::execSql(QStringLiteral("SELECT ID, YYRQ FROM xsd_zb WHERE YYRQ BETWEEN ? AND ? AND RQ < ? ORDER BY ID"),
                                  {isoDate(today().addDays(-60)), isoDate(today().addDays(90)), QStringLiteral("2024-01-01")});
        while (r.next())
            near.emplace_back(r.value(0).toString(), QDate::fromString(r.value(1).toString(), Qt::ISODate));
    }
    // Only a flag that is "F" is left empty: a booked order stays booked.
    Insert q(QStringLiteral("UPDATE xsd_zb SET QXRQ = ?, SH = CASE WHEN SH = 'F' AND ? = 1 THEN NULL ELSE SH END, "
                            "QX = CASE WHEN QX = 'F' AND ? = 1 THEN NULL ELSE QX END WHERE ID = ?"));
    for (const auto &[id, wedding] : near) {
        // Each order gets a pick-up date 7 to 30 days after its wedding. One in four has its SH
        // cleared when it was F, and independently one in four its QX; the ? = 1 binds carry those
        // draws.
        q << isoDate(wedding.addDays(g.between(7, 30))) << (g.chance(25) ? 1 : 0) << (g.chance(25) ? 1 : 0) << id;
        q.exec();
    }
}

} // namespace

// The benchmarks' fixed today, around which the reminder dates are drawn.
QDate today() { return QDate(2024, 1, 10); }

bool generate(const Options &options, QString *error)
{
    // Orders pick from members and products, so asking for orders without both fails before
    // anything is written.
    if ((options.orders > 0 || options.largeOrderLines > 0 || options.receiptLines > 0) &&
        (options.members <= 0 || options.products <= 0)) {
        if (error)
            *error = QStringLiteral("orders need members and products");
        return false;
    }
    // Random codes, names and phone numbers land all over their indexes; a page
    // cache large enough for them keeps the inserts from rereading pages.
    const QVariant cacheSize = Db::scalarSql(QStringLiteral("PRAGMA cache_size"));
    // A negative cache_size counts KiB: 262 144 KiB is 256 MiB.
    Db::execSql(QStringLiteral("PRAGMA cache_size = -262144"));
    struct RestoreCache
    {
        QVariant size;
        ~RestoreCache() { Db::execSql(QStringLiteral("PRAGMA cache_size = %1").arg(size.toLongLong())); }
    } restore{cacheSize};
    try {
        // Every table is written in this one transaction, and a DbError thrown by any step skips
        // the commit below.
        Transaction tx;
        if (!tx.active())
            throw DbError(Database::db().lastError().text());
        Generator g(options.seed);
        std::vector<MemberInfo> members;
        std::vector<ProductInfo> products;
        generateMembers(g, options.members, &members);
        // Categories are written only when there are products; generateProducts with a count of 0
        // writes nothing.
        if (options.products > 0)
            generateCategories(g);
        generateProducts(g, options.products, &products);
        generateOrders(g, options, members, products);
        generatePointsGoods(g, options.pointsGoods);
        generateAccountDocuments(options);
        // Runs last because it reads ZJRQ from the finished orders and draws from its own
        // generator.
        generateReminderDates(options);
        QString commitError;
        if (!tx.commit(&commitError))
            throw DbError(commitError);
    } catch (const DbError &e) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

// Each step that fails sets m_error and stops. m_open is set only once the database is open, and
// the destructor closes the database only then, but it calls App::reset either way.
FreshHome::FreshHome()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    App::setHome(m_dir.path());
    if (!App::home().prepare(&m_error))
        return;
    if (!Database::open(App::home().defaultDataFile())) {
        m_error = Database::lastError();
        return;
    }
    m_open = true;
}

FreshHome::~FreshHome()
{
    if (m_open)
        Database::close();
    App::reset();
}

} // namespace LargeDataset
