/*
 * Holds one employee's rights in memory for the permission window: a list of ticked lines for each
 * of the four restricted menus, built from MenuCatalog's entries, and nine flags for the other
 * rights codes 10 to 18. load reads an employee's row by name into these and the setters change
 * them as the user ticks. save turns them back into texts through MenuCatalog, writes them in one
 * transaction and then loads the row again. clear builds the lines from the catalog, so load
 * always runs it before filling them.
 */
#include "system/permission_editor.h"

#include "core/employees.h"

#include "core/db/database.h"
#include "core/session.h"
#include "system/menu_catalog.h"

#include <QSqlQuery>

namespace {
constexpr int firstRightCode = 10;
constexpr int lastRightCode = 18;
}

QString PermissionEditor::lineText(const QString &caption)
{
    // A "(&" found at the third character or later is cut: "备份(&B)" has it at index 2 and shows as
    // "备份". A caption starting with "(&" keeps its full text.
    const int cut = caption.indexOf(QLatin1String("(&"));
    return cut >= 2 ? caption.left(cut) : caption;
}

Outcome PermissionEditor::loadNames() { return Employees::names(&m_names); }

QString PermissionEditor::initialName() const
{
    const QString current = App::session().currentUserName;
    if (!current.isEmpty() && m_names.contains(current))
        return current;
    return m_names.isEmpty() ? QString() : m_names.first();
}

void PermissionEditor::clear()
{
    // A row ID of -1 means nothing is loaded, so save refuses until load has found a row.
    m_rowId = -1;
    m_other.fill(false);
    const auto &menus = MenuCatalog::restrictedMenus();
    // Each of the four lists is rebuilt with every line unticked, so a line's position equals its
    // entry's position in the catalog menu.
    for (size_t m = 0; m < m_lines.size(); ++m) {
        m_lines[m].clear();
        for (const MenuEntry &e : menus[m].entries)
            m_lines[m].push_back({lineText(QString::fromUtf8(e.caption)), false});
    }
}

Outcome PermissionEditor::load(const QString &name)
{
    clear();
    m_name = name;
    QString qx[4];
    QString qxqt;
    try {
        QSqlQuery q = Db::execSql(
            QStringLiteral("SELECT ID, QX1, QX2, QX3, QX4, qxqt FROM bm_yg WHERE MC = ? ORDER BY ID LIMIT 1"),
            {name});
        // With no row the lines stay as clear left them: all unticked, and loaded() is false.
        if (!q.next())
            return Outcome::failure(QString());
        m_rowId = q.value(0).toLongLong();
        for (int i = 0; i < 4; ++i)
            qx[i] = q.value(i + 1).toString();
        qxqt = q.value(5).toString();
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("读取权限失败！"));
    }
    // Any occurrence of a code's digits in qxqt grants that right.
    for (int code = firstRightCode; code <= lastRightCode; ++code)
        m_other[code - firstRightCode] = qxqt.contains(QString::number(code));
    for (int m = 0; m < 4; ++m)
        for (size_t p = 0; p < m_lines[m].size(); ++p)
            // An empty text enables the whole menu; "null" enables nothing.
            m_lines[m][p].ticked = MenuCatalog::isEnabled(m + 1, int(p), qx[m], QString());
    return Outcome::success();
}

void PermissionEditor::setTicked(int menu, int position, bool ticked)
{
    // A menu outside 1 to 4, or a position outside its list, is ignored.
    if (menu < 1 || menu > 4)
        return;
    auto &lines = m_lines[menu - 1];
    if (position >= 0 && position < int(lines.size()))
        lines[position].ticked = ticked;
}

bool PermissionEditor::otherRight(int code) const
{
    return code >= firstRightCode && code <= lastRightCode && m_other[code - firstRightCode];
}

void PermissionEditor::setOtherRight(int code, bool granted)
{
    if (code >= firstRightCode && code <= lastRightCode)
        m_other[code - firstRightCode] = granted;
}

QString PermissionEditor::menuRightsText(int menu) const
{
    std::vector<int> positions;
    // menu is taken as 1 to 4, just as lines() takes it.
    const auto &lines = m_lines[menu - 1];
    for (size_t p = 0; p < lines.size(); ++p)
        if (lines[p].ticked)
            positions.push_back(int(p));
    return MenuCatalog::rightsText(menu, positions);
}

QString PermissionEditor::otherRightsText() const
{
    std::vector<int> codes;
    for (int code = firstRightCode; code <= lastRightCode; ++code)
        if (otherRight(code))
            codes.push_back(code);
    return MenuCatalog::otherRightsText(codes);
}

Outcome PermissionEditor::save()
{
    if (!loaded())
        return Outcome::failure(QString());
    try {
        Transaction t;
        Db::execSql(QStringLiteral("UPDATE bm_yg SET QX1 = ?, QX2 = ?, QX3 = ?, QX4 = ? WHERE ID = ?"),
                {menuRightsText(1), menuRightsText(2), menuRightsText(3), menuRightsText(4), m_rowId});
        Db::execSql(QStringLiteral("UPDATE bm_yg SET qxqt = ? WHERE MC = ?"), {otherRightsText(), m_name});
        QString error;
        // A failed commit becomes a DbError, so the same catch reports it under "保存失败！".
        if (!t.commit(&error))
            throw DbError(error);
    } catch (const DbError &e) {
        return e.outcome(QStringLiteral("保存失败！"));
    }
    // Reading the row again shows the rights as MenuCatalog reads back the texts just written. The
    // outcome of that read is not checked.
    load(m_name);
    return Outcome::success(QStringLiteral("保存成功！"));
}
