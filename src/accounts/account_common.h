#pragma once
#include "core/outcome.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

class Document;
struct DocumentStepButton;
struct DocumentSpec;

// What the three member-account documents share.
namespace Accounts {

bool isT(const QVariant &v);
// The logged-in user's name from the user's own row (by code), for 经办人 and 制单人.
QString currentEmployeeName();
// Employee names for the 经办人 drop-down, in table order.
QStringList employeeNames(Outcome *read);
// The member's stored balance and remaining points; false when there is no such member.
bool readMember(const QString &code, QString *name, double *balance, double *points);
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
// and SH of `table` follows. A failure without a message of its own becomes
// `failure`; success carries `success`.
Outcome runAudit(Document &doc, const QString &table, int sign,
                 const std::function<Outcome(const QVariantMap &stored)> &book, const QString &success,
                 const QString &failure);

extern const QString changedElsewhere; // "当前单据已被其他窗口修改，请重新打开！"
extern const QString noCancelRight;    // "您没有权限取消审核，请联系管理员！"
extern const QString unknownMember;    // "您所输入的编码不存在！"
extern const QString auditedNoDelete;  // "当前单据已“审核”不能删除！"

} // namespace Accounts
