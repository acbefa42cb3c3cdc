// Random sequences of what users do with orders, receipts, top-ups,
// redemptions and member points, checked step by step against the reference
// model. rapidcheck draws the sequences (RC_PARAMS="seed=…" reproduces one)
// and shrinks a failure to a short sequence of steps.
//
// The CI budget is small (SOUNDNESS_SEQUENCES, default 150 sequences of up to
// SOUNDNESS_LENGTH, default 100, operations); scripts/soundness_long.sh runs more.
#include "soundness/sound_home.h"
#include "soundness/sound_runner.h"

#include <QElapsedTimer>
#include <cstdlib>
#include <rapidcheck.h>
#include <rapidcheck/state.h>

using Soundness::Op;
using Soundness::Runner;

namespace rc {
template <>
struct Arbitrary<Op>
{
    static Gen<Op> arbitrary()
    {
        return gen::build<Op>(gen::set(&Op::kind, gen::inRange(0, Soundness::opKinds)),
                              gen::set(&Op::a, gen::inRange(0, 4096)), gen::set(&Op::b, gen::inRange(0, 4096)),
                              gen::set(&Op::c, gen::inRange(0, 4096)), gen::set(&Op::d, gen::inRange(0, 4096)));
    }
};
} // namespace rc

namespace {

// Generation needs no model of its own: every operation is meaningful at any
// point (it picks among the documents that exist when it runs, or does
// nothing), so a shrunk sequence stays a valid one.
struct Shape
{
};

struct Step : rc::state::Command<Shape, Runner>
{
    Op op = *rc::gen::arbitrary<Op>();
    void run(const Shape &, Runner &runner) const override
    {
        const QString failure = runner.run(op);
        if (!failure.isEmpty())
            RC_FAIL(failure.toStdString());
    }
    void show(std::ostream &os) const override { os << Soundness::describe(op).toStdString(); }
};

int envNumber(const char *name, int fallback)
{
    const QByteArray v = qgetenv(name);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok && n > 0 ? n : fallback;
}

} // namespace

TEST(Soundness, RandomSequencesKeepEveryBalanceAndRefusalsChangeNothing)
{
    // rapidcheck reads RC_PARAMS once, at its first use: the budget is set before.
    QByteArray params = qgetenv("RC_PARAMS");
    if (!params.contains("max_success"))
        params += " max_success=" + QByteArray::number(envNumber("SOUNDNESS_SEQUENCES", 150));
    if (!params.contains("max_size"))
        params += " max_size=" + QByteArray::number(envNumber("SOUNDNESS_LENGTH", 100));
    qputenv("RC_PARAMS", params.trimmed());

    int sequences = 0, ops = 0, steps = 0, refusals = 0;
    QElapsedTimer timer;
    timer.start();
    const bool ok = rc::check("random user sequences against the money model", [&] {
        SoundHome home;
        Runner runner;
        runner.prepareStore();
        rc::state::check(Shape{}, runner, rc::state::gen::execOneOfWithArgs<Step>());
        ++sequences;
        ops += runner.ops();
        steps += runner.steps();
        refusals += runner.refusals();
    });
    EXPECT_TRUE(ok);
    std::printf("[soundness] %d sequences, %d operations, %d steps of the program checked (%d refused as they must "
                "be), %.1f s\n",
                sequences, ops, steps, refusals, timer.elapsed() / 1000.0);
}
