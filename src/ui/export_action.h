#pragma once
#include <QString>

struct ExportTable;

namespace Export {
// The export button of the query and list windows: checks the export right
// ("18"), asks for the file and writes it; the user is told of a refusal or
// a failure. The workbook is always .xlsx.
void ExportToExcel(const ExportTable &table, const QString &title, const QString &fontName, double fontSize);
} // namespace Export
