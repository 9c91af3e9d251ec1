/*
 * Builds a dialog on the stack, fills it with the program's name, version and path, and blocks in
 * exec until the user closes it. The labels and buttons are created without a parent; adding them
 * to the layout makes the dialog their owner, so they are destroyed with it on return.
 */
#include "QBMAbout.h"

#include "ColorRef.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

int QBMAbout(int nKind, const QString& strExePath, quint32 clrBack, int nReserved, QWidget* pParent)
{
    Q_UNUSED(nKind);
    Q_UNUSED(nReserved);
    QDialog dlg(pParent);
    const QString strName = QCoreApplication::applicationName().isEmpty()
                                ? QStringLiteral("Pictavo")
                                : QCoreApplication::applicationName();
    dlg.setWindowTitle(QStringLiteral("About %1").arg(strName));
    dlg.setObjectName(QStringLiteral("QBMAbout"));

    QPalette pal = dlg.palette();
    // Red is the low byte: 0x000000FF gives a red background.
    pal.setColor(QPalette::Window, ColorFromRef(clrBack));
    dlg.setPalette(pal);
    dlg.setAutoFillBackground(true);

    auto* pLayout = new QVBoxLayout(&dlg);
    // The tags make this rich text, so the name is escaped to keep a '<' in it literal.
    auto* pTitle = new QLabel(QStringLiteral("<b>%1</b> %2")
                                  .arg(strName.toHtmlEscaped(), QStringLiteral(PICTAVO_VERSION)));
    pTitle->setObjectName(QStringLiteral("title"));
    pLayout->addWidget(pTitle);
    pLayout->addWidget(
        new QLabel(QStringLiteral("Grabs still images from video files and cameras.")));
    auto* pPath = new QLabel(strExePath);
    pPath->setObjectName(QStringLiteral("exePath"));
    pPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pLayout->addWidget(pPath);
    auto* pButtons = new QDialogButtonBox(QDialogButtonBox::Ok);
    // OK makes exec return 1 (Accepted); Escape gives 0.
    QObject::connect(pButtons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    pLayout->addWidget(pButtons);
    return dlg.exec();
}
