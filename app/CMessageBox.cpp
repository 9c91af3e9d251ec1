#include "CMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>

namespace
{
CMessageBox::Handler& CurrentHandler()
{
    static CMessageBox::Handler handler;
    return handler;
}

void AppendToLog(const QString& strLogPath, const QString& strText)
{
    QFile log(strLogPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write((strText + QStringLiteral("\n")).toUtf8());
}
} // namespace

void CMessageBox::Show(QWidget* pParent, const QString& strText, EIcon eIcon)
{
    if (CurrentHandler())
    {
        CurrentHandler()(strText, eIcon);
        return;
    }
    const QString strLogPath = qEnvironmentVariable("PICTAVO_TEST_MESSAGE_LOG");
    if (!strLogPath.isEmpty())
    {
        AppendToLog(strLogPath, strText);
        return;
    }
    QMessageBox::Icon icon = QMessageBox::Information;
    if (eIcon == EIcon::Warning)
        icon = QMessageBox::Warning;
    else if (eIcon == EIcon::Critical)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, QCoreApplication::applicationName(), strText, QMessageBox::Ok, pParent);
    box.exec();
}

void CMessageBox::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}
