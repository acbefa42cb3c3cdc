// Written sequences through the same runner as the random ones: each step is
// checked against the reference model (balances, debt invariant, refusals
// changing nothing), and each sequence names the steps the program must refuse.
#include "soundness/sound_home.h"
#include "soundness/sound_runner.h"

#include "core/db/database.h"

using namespace Soundness;
using namespace Soundness::Build;

namespace {

struct Scenario
{
    const char *name;
    std::vector<Op> ops;
    int refusals; // steps of the program that must be refused
};

} // namespace

TEST(SoundnessScenario, WrittenSequencesKeepEveryBalance)
{
    // Order 0 of K1: P1 at 89.99 (K1's 0.9) and P2 at 500 (no discount), 589.99 in all.
    const Scenario scenarios[] = {
        {"a receipt on a deposit-only order, then booking, its cancel, the receipt's cancel and booking again",
         {newOrder(0, 1), stage(0, Deposit, Hundred), receipt(0, 1, false, true), stage(0, Decoration, Zero),
          stage(0, CancelDecoration, Zero), receiptStep(0, 1), stage(0, Decoration, Zero),
          receipt(0, 0, false, true), stage(0, FinalPayment, Owed)},
         0},
        {"book, a receipt, cancel the booking, book again, cancel the receipt",
         {newOrder(0, 1), stage(0, Decoration, Hundred), receipt(0, 0, false, true), stage(0, CancelDecoration, Zero),
          stage(0, Decoration, Zero), receiptStep(0, 1)},
         0},
        {"a step twice and a deposit on a booked order",
         {newOrder(0, 0), stage(0, Deposit, Hundred), stage(0, Deposit, Hundred), stage(0, Decoration, Zero),
          stage(0, Decoration, Zero), stage(0, Deposit, Zero), stage(0, FinalPayment, Owed),
          stage(0, FinalPayment, Owed), stage(0, CancelDecoration, Zero)},
         5},
        {"a second object books: the window's stale copy is refused",
         {newOrder(0, 0), stage(0, Decoration, Hundred, false, true), stage(0, Deposit, Hundred, false, false, false),
          stage(0, Decoration, Hundred, false, false, false)},
         2},
        {"stored value: top-up, a deposit and a final payment from it, more than it holds refused, cancels give back",
         {topUpK1(), newOrder(0, 1), stage(0, Deposit, Hundred, true), stage(0, Deposit, Hundred, true),
          stage(0, Decoration, Zero), stage(0, FinalPayment, FiveThousand, true), stage(0, FinalPayment, Owed, true),
          stage(0, CancelFinalPayment, Zero), stage(0, CancelDecoration, Zero), stage(0, CancelDeposit, Zero)},
         2},
        {"two receipts on one order: the second audit is refused; a receipt for more than owed is refused at its save",
         {newOrder(0, 0), stage(0, Decoration, Zero), receipt(0, 0, false, false), receipt(0, 0, false, true),
          receiptStep(0, 0), receipt(0, 0, false, true), newOrder(0, 1), stage(1, Decoration, Zero),
          receipt(0, 3, false, true)},
         3}, // the second audit, the save of a receipt with nothing owed, the save of too much
        {"one product on two orders under NOFKC: the second booking is refused, a reversal never",
         {newOrder(2, 1, 2 | 8), newOrder(2, 1, 2 | 8), stage(0, Decoration, Zero),
          stage(1, Decoration, Zero), stage(0, CancelDecoration, Zero), stage(1, Decoration, Zero)},
         1},
        {"a number taken meanwhile: the first counter's save moves on, its delete removes nothing stored",
         {twoNewOrders(false), twoNewOrders(true)},
         0},
        {"a saved receipt gets another customer: its lines become that customer's debts",
         {newOrder(0, 0), stage(0, Decoration, Zero), newOrder(2, 0), stage(1, Decoration, Zero),
          receipt(0, 0, false, false), receiptNewCustomer(0, 1), receiptStep(0, 0), receiptNewCustomer(0, 0)},
         0},
    };
    for (const Scenario &sc : scenarios) {
        SoundHome home;
        Runner runner;
        runner.prepareStore();
        for (const Op &op : sc.ops) {
            const QString failure = runner.run(op);
            ASSERT_TRUE(failure.isEmpty()) << sc.name << "\n" << failure.toStdString();
        }
        EXPECT_EQ(runner.refusals(), sc.refusals) << sc.name;
    }
}

// Two counters are shown the same new number; the second saves. 删除 on the
// first, which never saved, must not delete the second's order and lines.
TEST(SoundnessScenario, DeletingADocumentNeverSavedLeavesTheOrderSavedUnderItsNumber)
{
    SoundHome home;
    OrderDocument first, second;
    first.readStoreSettings();
    second.readStoreSettings();
    ASSERT_TRUE(first.newOrder());
    ASSERT_TRUE(second.newOrder());
    ASSERT_EQ(first.number(), second.number());
    ASSERT_GE(second.placeProduct(QStringLiteral("P2"), -1), 0);
    ASSERT_TRUE(second.save());
    const Outcome removed = first.deleteOrder();
    EXPECT_FALSE(removed);
    EXPECT_EQ(removed.message, QStringLiteral("当前单据已被其他窗口修改，请重新打开！"));
    EXPECT_EQ(Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM xsd_zb WHERE ID = ?"), {second.number()}).toInt(), 1);
    EXPECT_EQ(Db::scalarSql(QStringLiteral("SELECT COUNT(*) FROM xsd_mx WHERE ID = ?"), {second.number()}).toInt(), 1);
}
