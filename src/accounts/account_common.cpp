/*
 * Helpers shared by the account documents: fixed messages, reading a party and placing it on a
 * document header, and the audit machinery. auditedRules installs the buttons from auditSteps and
 * three closures that look at the stored SH: once it is "T", a save puts every header field except
 * the free ones back to its stored value through keepStored, a delete is refused and the document
 * is not editable. runAudit runs an audit or its cancel as one Document::runStep. It checks SH
 * against the sign, calls the caller's `book`, then sets SH with an UPDATE whose WHERE repeats the
 * SH condition.
 */
#include "accounts/account_common.h"

#include "core/db/database.h"
#include "core/db/document.h"
#include "core/employees.h"
#include "core/session.h"

#include <QSqlQuery>

namespace Accounts {

const QString changedElsewhere = QStringLiteral("当前单据已被其他窗口修改，请重新打开！");
const QString noCancelRight = QStringLiteral("您没有权限取消审核，请联系管理员！");
const QString unknownMember = QStringLiteral("您所输入的编码不存在！");
const QString auditedNoDelete = QStringLiteral("当前单据已“审核”不能删除！");

// Only the exact text "T" counts; "t", "F", an empty string or a null value all give false.
bool isT(const QVariant &v) { return v.toString() == QLatin1String("T"); }

QString currentEmployeeName()
{
    // An empty result, whether there is no row for the code or its MC is empty, falls back to the
    // session's user name.
    const QString name =
        Db::scalarSql(QStringLiteral("SELECT MC FROM bm_yg WHERE BM = ?"), {App::session().currentUserCode}).toString();
    return name.isEmpty() ? App::session().currentUserName : name;
}

QStringList employeeNames(Outcome *read)
{
    // `read` is dereferenced, so callers must pass a non-null Outcome; the list comes back even
    // when the outcome is a failure.
    QStringList names;
    *read = Employees::names(&names);
    return names;
}

bool readMember(const QString &code, QString *name, double *balance, double *points)
{
    // Each out pointer may be null to skip that value; on false none of them is written.
    const std::optional<Party::Account> member = Party::read(PartyKind::Customer, code);
    if (!member)
        return false;
    if (name)
        *name = member->name;
    if (balance)
        *balance = member->balance;
    if (points)
        *points = member->points;
    return true;
}

Outcome setParty(Document &doc, const PartyFields &fields, const QString &code, Party::Account *read)
{
    const std::optional<Party::Account> party = Party::read(fields.kind, code);
    // The party shown before is cleared before the failure is returned, so a save cannot keep its
    // code and name.
    if (!party) {
        clearParty(doc, fields);
        return Outcome::failure(unknownMember);
    }
    doc.setHeader(fields.codeField, party->code);
    doc.setHeader(fields.nameField, party->name);
    if (read)
        *read = *party;
    return Outcome::success();
}

void clearParty(Document &doc, const PartyFields &fields)
{
    doc.setHeader(fields.codeField, QString());
    doc.setHeader(fields.nameField, QString());
}

bool userHasRight(const QString &code)
{ return App::session().hasCurrentRight(code); }

std::vector<DocumentStepButton> auditSteps()
{
    return {{QStringLiteral("audit"), QStringLiteral("审核通过"), QStringLiteral("BitBtn_sh"), true,
             [](const QVariantMap &st) { return !isT(st.value(QStringLiteral("SH"))); }},
            {QStringLiteral("cancelAudit"), QStringLiteral("取消审核"), QStringLiteral("BitBtn_fsh"), true,
             [](const QVariantMap &st) { return isT(st.value(QStringLiteral("SH"))); }}};
}

void auditedRules(DocumentSpec &spec, const QStringList &freeFields, const QString &deleteRefusal)
{
    spec.steps = auditSteps();
    // An unaudited document saves as edited; an audited one keeps only `freeFields` as the user
    // changed them.
    spec.checkStored = [freeFields](Document &doc, const QVariantMap &stored) -> Outcome {
        if (isT(stored.value(QStringLiteral("SH"))))
            keepStored(doc, stored, freeFields);
        return Outcome::success();
    };
    spec.canDelete = [deleteRefusal](const Document &, const QVariantMap &stored) -> Outcome {
        if (isT(stored.value(QStringLiteral("SH"))))
            return Outcome::failure(deleteRefusal);
        return Outcome::success();
    };
    // The same SH test decides editability, so editing and deleting are refused from the same
    // stored state.
    spec.editableWhen = [](const QVariantMap &stored) { return !isT(stored.value(QStringLiteral("SH"))); };
}

Outcome runAudit(Document &doc, const QString &table, int sign,
                 const std::function<Outcome(const QVariantMap &stored)> &book, const QString &success,
                 const QString &failure)
{
    // An unloaded document fails with an empty message and nothing runs; this return does not pass
    // through the `failure` replacement below.
    if (!doc.isLoaded())
        return Outcome::failure(QString());
    const Outcome o = doc.runStep([&](Document &d, const QVariantMap &stored) -> Outcome {
        // Sign 1 requires the stored SH not to be "T", and sign −1 requires it to be "T". For
        // example, an audit of a row already at "T" is refused with changedElsewhere before
        // anything is booked.
        if (isT(stored.value(QStringLiteral("SH"))) != (sign < 0))
            return Outcome::failure(changedElsewhere);
        if (Outcome booked = book(stored); !booked)
            return booked;
        // The WHERE repeats the SH condition, with a null SH counting as 'F'. If SH changed after
        // the stored row was read, no row matches, numRowsAffected is not 1, and the step fails
        // with changedElsewhere.
        QSqlQuery flag = Db::execSql(QStringLiteral("UPDATE %1 SET SH = ? WHERE ID = ? AND COALESCE(SH, 'F') %2 'T'")
                                         .arg(table, sign > 0 ? QStringLiteral("<>") : QStringLiteral("=")),
                                     {sign > 0 ? QStringLiteral("T") : QStringLiteral("F"), d.number()});
        if (flag.numRowsAffected() != 1)
            return Outcome::failure(changedElsewhere);
        return Outcome::success();
    });
    // Only a failure without a message takes `failure`, keeping its detail; a failure that carries
    // its own message, such as one from `book`, is returned unchanged.
    if (!o)
        return o.message.isEmpty() ? Outcome::failure(failure, o.detail) : o;
    return Outcome::success(success);
}

void keepStored(Document &doc, const QVariantMap &stored, const QStringList &freeFields)
{
    // Stored keys are matched against `freeFields` without regard to case, so a stored "jbr"
    // counts as the free field "JBR" and keeps its edited value.
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        if (!freeFields.contains(it.key(), Qt::CaseInsensitive))
            doc.setHeader(it.key(), it.value());
}

} // namespace Accounts
