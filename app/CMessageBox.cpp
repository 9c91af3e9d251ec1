/*
 * Shows a message or asks for a choice by the first of three ways that applies: an installed
 * function, the log file named by the environment, or a real modal box. Show and Choose test these
 * in the same order but use separate functions, so a handler set for Show has no effect on Choose.
 * The two functions live in static storage and stay in force until they are replaced.
 */
#include "CMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

namespace
{
// Returns a reference so that SetHandler can assign through it. The function starts out empty,
// which tests as false and lets Show go on to the log or the box.
CMessageBox::Handler& CurrentHandler()
{
    static CMessageBox::Handler handler;
    return handler;
}

CMessageBox::Chooser& CurrentChooser()
{
    static CMessageBox::Chooser chooser;
    return chooser;
}

QMessageBox::Icon BoxIcon(CMessageBox::EIcon eIcon)
{
    if (eIcon == CMessageBox::EIcon::Warning)
        return QMessageBox::Warning;
    if (eIcon == CMessageBox::EIcon::Critical)
        return QMessageBox::Critical;
    return QMessageBox::Information;
}

void AppendToLog(const QString& strLogPath, const QString& strText)
{
    QFile log(strLogPath);
    // If the file cannot be opened the text is dropped, and the callers still return without
    // showing a box.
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
    QMessageBox box(BoxIcon(eIcon), QCoreApplication::applicationName(), strText, QMessageBox::Ok,
                    pParent);
    box.exec();
}

int CMessageBox::Choose(QWidget* pParent, const QString& strText, EIcon eIcon,
                        const QStringList& lstButtons, int nEscape)
{
    // The chooser's result goes back unchecked, and the chooser is not told nEscape.
    if (CurrentChooser())
        return CurrentChooser()(strText, lstButtons);
    const QString strLogPath = qEnvironmentVariable("PICTAVO_TEST_MESSAGE_LOG");
    if (!strLogPath.isEmpty())
    {
        AppendToLog(strLogPath, strText);
        return nEscape;
    }
    QMessageBox box(BoxIcon(eIcon), QCoreApplication::applicationName(), strText,
                    QMessageBox::NoButton, pParent);
    QList<QAbstractButton*> lstBoxButtons;
    for (const QString& strButton : lstButtons)
        lstBoxButtons << box.addButton(strButton, QMessageBox::ActionRole);
    if (!lstBoxButtons.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(lstBoxButtons.first()));
    // An nEscape outside the list, such as -1, assigns no escape button but is still the value
    // returned when none of the listed buttons was clicked.
    if (nEscape >= 0 && nEscape < lstBoxButtons.size())
        box.setEscapeButton(lstBoxButtons[nEscape]);
    box.exec();
    // Turns the clicked button back into its place in lstButtons: with three buttons, a click on
    // the second gives 1.
    const qsizetype nChosen = lstBoxButtons.indexOf(box.clickedButton());
    return nChosen < 0 ? nEscape : int(nChosen);
}

void CMessageBox::SetChooser(Chooser chooser)
{
    CurrentChooser() = std::move(chooser);
}

void CMessageBox::SetHandler(Handler handler)
{
    CurrentHandler() = std::move(handler);
}
