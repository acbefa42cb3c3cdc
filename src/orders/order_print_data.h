#pragma once
#include "print/report_data.h"

#include <QList>
#include <QVariantMap>

// What the order's templates (xsd, xsd_l, xsd_y, xsd_q) see: the header row
// and the lines as stored, plus three truth values for the payment stages,
// so that a stage's amount prints only once that stage was taken:
//
//   {{#deposit_taken}}订金 {{header.YYSK}}{{/deposit_taken}}   YYSH is "T"
//   {{#decorated}}场布收款 {{header.SS}}{{/decorated}}           SH is "T"
//   {{#paid}}尾款 {{header.QXSK}}{{/paid}}                      QX is "T"
//
// and their opposites with {{^deposit_taken}}…{{/deposit_taken}}. The member
// of the order (bm_kh by KHBM) is the row "customer", so that a template shows
// {{customer.DH}}, {{customer.ZHYE}}, {{customer.SYJF}} and the rest of it; an
// order whose member is gone has the row empty. The company row is left to
// the print routine, which adds it when missing.
namespace OrderPrintData {
ReportData make(const QVariantMap &header, const QList<QVariantMap> &lines);
}
