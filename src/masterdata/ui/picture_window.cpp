/*
 * Shows one product's picture in a single shared application-modal dialog, scaled to fit the
 * window and scaled again on every resize. open() reuses the dialog that g_open tracks, or makes a
 * new one. Both openForProduct and openForRow end in start(), which records the code and path,
 * loads the image and raises the window. 选择图片 replaces the path and image the window holds.
 * Closing hands the path to the row's callback when one was given, otherwise writes it for the
 * product code, and then resets the window's state.
 */
#include "masterdata/ui/picture_window.h"

#include "core/prompt.h"
#include "masterdata/product_picture.h"
#include "ui/enter_moves_focus.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The dialog currently open, if any. QPointer becomes null once WA_DeleteOnClose deletes the
// dialog, so open() then makes a fresh one.
QPointer<TBM_TP> g_open;
}

TBM_TP::TBM_TP(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TBM_TP"));
    setWindowTitle(QStringLiteral("商品图片预览窗口"));
    // Each close deletes the dialog, and while it is up the other windows of the application are
    // blocked.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);

    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("pictureLabel"));
    m_picture->setAlignment(Qt::AlignCenter);
    // The 1×1 minimum and the Ignored size policy stop the pixmap from setting the label's size.
    // The dialog can therefore shrink, and refit() scales to whatever room the layout gives.
    m_picture->setMinimumSize(1, 1);
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);

    auto *note = new QLabel(QStringLiteral("注：为保证图片和软件的整体性，请把图片复制到软件安装目录的“图片”里"), this);
    note->setObjectName(QStringLiteral("noteLabel"));
    auto *choose = new QPushButton(QStringLiteral("选择图片"), this);
    choose->setObjectName(QStringLiteral("chooseButton"));
    auto *clear = new QPushButton(QStringLiteral("清空图片"), this);
    clear->setObjectName(QStringLiteral("clearButton"));
    auto *exit = new QPushButton(QStringLiteral("退 出"), this);
    exit->setObjectName(QStringLiteral("exitButton"));
    // No button becomes the dialog's default, so Enter does not click one.
    for (QPushButton *b : {choose, clear, exit})
        b->setAutoDefault(false);
    connect(choose, &QPushButton::clicked, this, &TBM_TP::choosePicture);
    connect(clear, &QPushButton::clicked, this, &TBM_TP::clearPicture);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    buttons->addWidget(choose);
    buttons->addWidget(clear);
    buttons->addWidget(exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addLayout(buttons);
    EnterMovesFocus::install(this);

    resize(768, 514);
    // Centres the dialog on the primary screen's available area; without a screen it keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TBM_TP *TBM_TP::current() { return g_open; }

TBM_TP *TBM_TP::open(QWidget *parent)
{
    // A dialog already open is reused, so `parent` only counts when a new one is made.
    if (!g_open)
        g_open = new TBM_TP(parent);
    return g_open;
}

TBM_TP *TBM_TP::openForProduct(const QString &code, QWidget *parent)
{
    TBM_TP *w = open(parent);
    // Without a callback, closing writes the path for the product code itself.
    w->m_apply = nullptr;
    QString path;
    // A failed read is warned about, but the window still opens with `path` as the read left it.
    if (const Outcome read = ProductPicture::read(code, &path); !read)
        prompt().warn(read.text(), QStringLiteral("提示："));
    w->start(code, path);
    return w;
}

TBM_TP *TBM_TP::openForRow(const QString &code, const QString &path, QWidget *parent,
                           std::function<void(const QString &path)> apply)
{
    TBM_TP *w = open(parent);
    w->m_apply = std::move(apply);
    w->start(code, path);
    return w;
}

void TBM_TP::start(const QString &code, const QString &path)
{
    // Replaces the code and path of any earlier opening; raise and activateWindow bring a reused
    // dialog to the front.
    m_code = code;
    m_path = path;
    showImage(ProductPicture::load(path));
    show();
    raise();
    activateWindow();
}

void TBM_TP::choosePicture()
{
    const QString folder = ProductPicture::folder();
    // The folder is created first so the file dialog can open in it.
    QDir().mkpath(folder);
    const QString file = prompt().openFile(QStringLiteral("图片文件"), folder,
                                           QStringLiteral("图片文件 (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"));
    // When nothing is chosen, the current picture and path stay as they are.
    if (file.isEmpty())
        return;
    // The path is kept in the form storedPath gives, and that form is what load reads and what
    // closing hands on.
    m_path = ProductPicture::storedPath(file);
    showImage(ProductPicture::load(m_path));
}

void TBM_TP::clearPicture() { showImage(QImage()); }

void TBM_TP::showImage(const QImage &image)
{
    m_image = image;
    refit();
}

void TBM_TP::refit()
{
    // A null image empties the label.
    if (m_image.isNull()) {
        m_picture->clear();
        return;
    }
    // Always scales a copy of the kept original, not the shown pixmap, so quality holds over many
    // resizes. expandedTo avoids a zero target size before the first layout. E.g. a 1600×800 image
    // in a 700×450 label becomes 700×350.
    m_picture->setPixmap(QPixmap::fromImage(
        m_image.scaled(m_picture->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TBM_TP::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    refit();
}

void TBM_TP::closeEvent(QCloseEvent *event)
{
    // A row callback comes first; only without one, and only with a code, is the path written for
    // the product.
    if (m_apply) {
        m_apply(m_path);
    } else if (!m_code.isEmpty()) {
        const Outcome written = ProductPicture::write(m_code, m_path);
        if (!written)
            prompt().warn(written.text(), QStringLiteral("提示："));
    }
    // Clears everything this opening held before the window is deleted.
    m_apply = nullptr;
    m_code.clear();
    m_path.clear();
    showImage(QImage());
    event->accept();
}
