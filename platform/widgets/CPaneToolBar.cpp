/*
 * Turns a table of button rows into toolbar actions and indexes them by command id. AddButtons
 * fills both the map behind GetAction and the ordered id list, and repeated calls append to what
 * is there.
 */
#include "CPaneToolBar.h"

#include <QAction>
#include <QIcon>

CPaneToolBar::CPaneToolBar(const QString& strObjectName, EPaneText eText, QWidget* pParent)
    : QToolBar(pParent), m_eText(eText)
{
    setObjectName(strObjectName);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
}

void CPaneToolBar::AddButtons(std::span<const SPaneButton> buttons)
{
    for (const SPaneButton& button : buttons)
    {
        const QString strPrompt = QString::fromLatin1(button.pszPrompt);
        const QString strTip = QString::fromLatin1(button.pszTip);
        // The theme's icon wins; the fallback is used when the theme lacks that name.
        const QIcon icon = QIcon::fromTheme(QString::fromLatin1(button.pszIcon),
                                            QIcon(QString::fromLatin1(button.pszFallback)));
        QAction* pAction = addAction(icon, m_eText == EPaneText::Tip ? strTip : strPrompt);
        pAction->setToolTip(strTip);
        pAction->setStatusTip(strPrompt);
        pAction->setCheckable(button.eButton == EPaneButton::Checkable);
        pAction->setData(button.nId);
        // Ids should be unique: a repeated one would replace the earlier action here, yet appear
        // twice in m_vecIds.
        m_mapActions[button.nId] = pAction;
        m_vecIds.push_back(button.nId);
        if (button.eAfter == EPaneAfter::Separator)
            addSeparator();
    }
}

QAction* CPaneToolBar::GetAction(int nId) const
{
    const auto it = m_mapActions.find(nId);
    return it == m_mapActions.end() ? nullptr : it->second;
}
