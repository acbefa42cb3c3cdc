#pragma once
#include "core/outcome.h"
#include "masterdata/party.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

class Document;
struct DocumentStepButton;
struct DocumentSpec;

// What the account documents share: the three member-account documents
// today, and the supplier's documents, which name a supplier instead of a
// customer. Nothing here but readMember assumes which kind of party it is.
namespace Accounts {

bool isT(const QVariant &v);
// The logged-in user's name from the user's own row (by code), for 经办人 and 制单人.
QString currentEmployeeName();
// Employee names for the 经办人 drop-down, in table order.
QStringList employeeNames(Outcome *read);
// The member's stored balance and remaining points; false when there is no such member.
bool readMember(const QString &code, QString *name, double *balance, double *points);

// Where a document names its party: the code and name fields of its header
// (KHBM/KHMC or KHBM/KH for a customer, GHSBM/GHSMC for a supplier).
struct PartyFields
{
    PartyKind kind = PartyKind::Customer;
    QString codeField;
    QString nameField;
};
// Puts the party of that code on the document (the code as stored, its
// name) and returns what was read of it. An unknown code empties code and
// name, so that nothing is saved for the party shown before, and fails with
// unknownMember.
Outcome setParty(Document &doc, const PartyFields &fields, const QString &code, Party::Account *read = nullptr);
// The document without a party: code and name empty.
void clearParty(Document &doc, const PartyFields &fields);
// The user's own right, read again from the user's row by code.
bool userHasRight(const QString &code);
// A booked document keeps what was booked: every header field but `freeFields` goes back to its stored value.
void keepStored(Document &doc, const QVariantMap &stored, const QStringList &freeFields);

// The 审核通过 ("audit") and 取消审核 ("cancelAudit") buttons, enabled by the stored SH.
std::vector<DocumentStepButton> auditSteps();
// What an audited document keeps: the two audit buttons; customer, lines
// and amounts frozen (a save writes only `freeFields`); a delete refused
// with `deleteRefusal`.
void auditedRules(DocumentSpec &spec, const QStringList &freeFields, const QString &deleteRefusal);
// An audit (sign 1) or its cancel (−1) as one step of the document: refused
// unless the stored SH allows it, then `book` moves what the document moves
// (on its customer or its supplier) and SH of `table` follows. A failure without a message of its own becomes
// `failure`; success carries `success`.
Outcome runAudit(Document &doc, const QString &table, int sign,
                 const std::function<Outcome(const QVariantMap &stored)> &book, const QString &success,
                 const QString &failure);

extern const QString changedElsewhere; // "当前单据已被其他窗口修改，请重新打开！"
extern const QString noCancelRight;    // "您没有权限取消审核，请联系管理员！"
extern const QString unknownMember;    // "您所输入的编码不存在！"
extern const QString auditedNoDelete;  // "当前单据已“审核”不能删除！"

} // namespace Accounts
