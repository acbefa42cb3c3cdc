#include "support/scripted_prompt.h"

#include "ui/party_box.h"
#include "ui/pickers.h"

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A supplier box over a fake document: "G1" and "G2" exist, "G" matches both.
class PartyBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Pickers::add("supplier", [this](QWidget *, const QString &typed) -> std::optional<QVariantMap> {
            pickerTexts << typed;
            if (pickAnswer.isEmpty())
                return std::nullopt;
            return QVariantMap{{"BM", pickAnswer}};
        });
        PartyBox::Hooks hooks;
        hooks.picker = QStringLiteral("supplier");
        hooks.find = [](const QString &text) {
            if (text == QLatin1String("G"))
                return PartyBox::Found{PartyBox::Match::Several, {}};
            if (text == QLatin1String("G1") || text == QLatin1String("G2"))
                return PartyBox::Found{PartyBox::Match::One, text};
            return PartyBox::Found{};
        };
        hooks.current = [this] { return code; };
        hooks.apply = [this](const QString &c) {
            if (c == QLatin1String("G2"))
                return Outcome::failure(QStringLiteral("refused"));
            code = c;
            return Outcome::success();
        };
        hooks.reset = [this] { code.clear(); };
        box = new PartyBox(std::move(hooks), &area, "GHSBM", "GHSMC", true);
    }
    void TearDown() override { Pickers::remove("supplier"); }
    void type(const QString &text)
    {
        box->codeBox()->setText(text);
        Q_EMIT box->codeBox()->editingFinished();
    }

    ScriptedPrompt prompt;
    QWidget area;
    PartyBox *box = nullptr;
    QString code = QStringLiteral("G1"); // the document's party
    QStringList pickerTexts;
    QString pickAnswer;
};

TEST_F(PartyBoxTest, ATypedCodeIsLookedUpPickedOrRefused)
{
    EXPECT_EQ(box->codeBox()->objectName(), QStringLiteral("GHSBM"));
    EXPECT_EQ(box->pickButton()->objectName(), QStringLiteral("khxz"));
    EXPECT_TRUE(box->nameBox()->isReadOnly());

    // Several: the picker opens on the text; a cancel shows the party's code again.
    type("G");
    EXPECT_EQ(pickerTexts, QStringList{"G"});
    EXPECT_EQ(box->codeBox()->text(), QStringLiteral("G1"));
    pickAnswer = QStringLiteral("G1");
    // A refused party says why and leaves the party as it was.
    type("G2");
    EXPECT_EQ(prompt.last(), QStringLiteral("refused"));
    EXPECT_EQ(code, QStringLiteral("G1"));
    EXPECT_EQ(box->codeBox()->text(), QStringLiteral("G1"));
    // An emptied box shows the code again; nothing is looked up.
    type("");
    EXPECT_EQ(box->codeBox()->text(), QStringLiteral("G1"));

    // Unknown: said, and the document lets go of its party.
    type("nobody");
    EXPECT_EQ(prompt.last(), QString::fromUtf8("您所输入的编码不存在！"));
    EXPECT_TRUE(code.isEmpty());
    EXPECT_TRUE(box->codeBox()->text().isEmpty());

    // "...": the picked row's code becomes the party.
    pickAnswer = QStringLiteral("G1");
    box->pickButton()->click();
    EXPECT_EQ(code, QStringLiteral("G1"));
    EXPECT_EQ(box->codeBox()->text(), QStringLiteral("G1"));
}

} // namespace
