/*
 * Runs the Excel export behind a right check and a file question. Without right "18" the user is
 * only told so. An empty chosen path ends it without a message. The workbook is written inside a
 * block holding the cursor guard, and a failed outcome's text is shown as a warning.
 */
#include "ui/export_action.h"

#include "core/export/excel_export.h"
#include "core/prompt.h"
#include "core/session.h"

#include <QGuiApplication>

namespace {

// The hourglass while the workbook is written, when there is a screen to show it on.
class BusyCursor
{
public:
    BusyCursor()
    {
        // A plain QCoreApplication has no cursor to override, so m_set stays false and the
        // destructor restores nothing.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_set = true;
        }
    }
    ~BusyCursor()
    {
        if (m_set)
            QGuiApplication::restoreOverrideCursor();
    }
    // Copying is deleted so that each override the guard sets is restored exactly once.
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    bool m_set = false;
};

} // namespace

void Export::ExportToExcel(const ExportTable &table, const QString &title, const QString &fontName, double fontSize)
{
    if (!App::session().hasRight(QStringLiteral("18"))) {
        prompt().info(QStringLiteral("您没有导出权！"), QStringLiteral("提示"));
        return;
    }
    const QString path = prompt().saveFile(QStringLiteral("另存为"), Export::lastExportFolder(),
                                           Export::proposedFileName(title), QStringLiteral("Excel files (*.xlsx)"));
    if (path.isEmpty())
        return;
    Outcome written;
    {
        BusyCursor busy;
        written = Export::exportWorkbook(path, table, title, fontName, fontSize);
    }
    if (!written)
        prompt().warn(written.text(), QStringLiteral("提示"));
}
