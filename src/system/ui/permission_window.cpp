/*
 * Edits one employee's permissions through m_editor. Four lists show the lines of restricted menus
 * 1 to 4 as check items, and a column of check boxes shows the other rights. Choosing an employee
 * runs showEmployee, which loads that employee into the editor and refills the widgets. save()
 * first copies the widgets back into the editor with takeWidgets, then saves and refills. The save
 * button is enabled only while the editor reports an employee loaded.
 */
#include "system/ui/permission_window.h"

#include "core/prompt.h"
#include "system/menu_catalog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

TGGQX::TGGQX(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TGGQX"));
    setWindowTitle(QStringLiteral("权限设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(761, 379);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("员工：")));
    m_employee = new QComboBox;
    m_employee->setObjectName(QStringLiteral("employeeBox"));
    m_employee->setMinimumWidth(160);
    top->addWidget(m_employee);
    top->addStretch();
    m_save = new QPushButton(QStringLiteral("保存[&S]"));
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_exit = new QPushButton(QStringLiteral("退出[&E]"));
    m_exit->setObjectName(QStringLiteral("exitButton"));
    top->addWidget(m_save);
    top->addWidget(m_exit);

    auto *lists = new QHBoxLayout;
    const auto &menus = MenuCatalog::restrictedMenus();
    // List m shows menu m + 1 of the editor; its caption comes from restrictedMenus()[m].
    for (int m = 0; m < 4; ++m) {
        auto *box = new QGroupBox(QString::fromUtf8(menus[m].caption));
        auto *l = new QVBoxLayout(box);
        m_lists[m] = new QListWidget;
        m_lists[m]->setObjectName(QStringLiteral("menuList%1").arg(m + 1));
        l->addWidget(m_lists[m]);
        lists->addWidget(box);
    }

    auto *others = new QGroupBox(QStringLiteral("其他权限"));
    auto *grid = new QVBoxLayout(others);
    const auto &rights = MenuCatalog::otherRights();
    // A right gets a box only while both the catalog and m_rights have room; its object name is
    // "right" followed by the right's code.
    for (size_t i = 0; i < rights.size() && i < m_rights.size(); ++i) {
        m_rights[i] = new QCheckBox(QString::fromUtf8(rights[i].caption));
        m_rights[i]->setObjectName(QStringLiteral("right%1").arg(rights[i].code));
        grid->addWidget(m_rights[i]);
    }
    grid->addStretch();
    lists->addWidget(others);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(lists, 1);

    connect(m_save, &QPushButton::clicked, this, &TGGQX::save);
    connect(m_exit, &QPushButton::clicked, this, &QWidget::close);

    // A failed name read is shown as critical when it came from the database, and as plain
    // information otherwise.
    if (const Outcome read = m_editor.loadNames(); read) {
        m_employee->addItems(m_editor.names());
        m_employee->setCurrentText(m_editor.initialName());
    } else if (read.fromDatabase) {
        prompt().message(read.text(), QStringLiteral("提示"), Prompt::Icon::Critical);
    } else {
        prompt().info(read.text());
    }
    // This runs even after a failed read, so the widgets show whatever the editor holds for the
    // current name, which may be empty.
    showEmployee(m_employee->currentText());
    // Connected only after the box is filled, so filling it does not load each name in turn.
    connect(m_employee, &QComboBox::currentTextChanged, this, &TGGQX::showEmployee);
}

void TGGQX::showEmployee(const QString &name)
{
    // An unknown name shows empty lists; only a failed read is told.
    if (const Outcome read = m_editor.load(name); !read && !read.text().isEmpty())
        prompt().message(read.text(), QStringLiteral("提示"), Prompt::Icon::Critical);
    // The widgets are refilled even after a failed load, so no stale employee stays on screen.
    fillWidgets();
}

void TGGQX::fillWidgets()
{
    for (int m = 0; m < 4; ++m) {
        QListWidget *list = m_lists[m];
        list->clear();
        // The editor numbers its menus from 1, and the lists from 0.
        for (const PermissionEditor::Line &line : m_editor.lines(m + 1)) {
            auto *item = new QListWidgetItem(line.text, list);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
            item->setCheckState(line.ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
    const auto &rights = MenuCatalog::otherRights();
    for (size_t i = 0; i < m_rights.size(); ++i)
        m_rights[i]->setChecked(m_editor.otherRight(rights[i].code));
    // Saving is possible only when the editor holds a loaded employee.
    m_save->setEnabled(m_editor.loaded());
}

void TGGQX::takeWidgets()
{
    for (int m = 0; m < 4; ++m)
        for (int p = 0; p < m_lists[m]->count(); ++p)
            m_editor.setTicked(m + 1, p, m_lists[m]->item(p)->checkState() == Qt::Checked);
    const auto &rights = MenuCatalog::otherRights();
    for (size_t i = 0; i < m_rights.size(); ++i)
        m_editor.setOtherRight(rights[i].code, m_rights[i]->isChecked());
}

void TGGQX::save()
{
    // Ticks must reach the editor before it saves.
    takeWidgets();
    const Outcome saved = m_editor.save();
    if (saved) {
        prompt().info(saved.message);
        // Refilling shows the lines as the editor holds them after saving.
        fillWidgets();
    } else if (!saved.text().isEmpty()) {
        prompt().message(saved.text(), QStringLiteral("提示"), Prompt::Icon::Critical);
    }
}
