#include "CSourcePaneToolBar.h"

#include <QAction>
#include <QIcon>

namespace
{
struct SButton
{
    int nId;             // 0 marks a separator
    const char* pszText; // status prompt, '\n', tooltip
    const char* pszIcon; // freedesktop name; the shipped SVG of the same name backs it
};

constexpr SButton kButtons[] = {
    {ID_SOURCE_OPEN, "Open Video Files\nOpen", "document-open"},
    {0, nullptr, nullptr},
    {ID_SOURCE_PLAY, "Play the clip\nPlay", "media-playback-start"},
    {ID_SOURCE_PAUSE, "Pause\nPause", "media-playback-pause"},
    {ID_SOURCE_STOP, "Stop\nStop", "media-playback-stop"},
    {0, nullptr, nullptr},
    {ID_SOURCE_HEAD, "Head\nHead", "media-skip-backward"},
    {ID_SOURCE_PRESEC, "Previous Second\nPreSec", "media-seek-backward"},
    {ID_SOURCE_PREFRAME, "Previous Frame\nPrevious Frame", "go-previous"},
    {ID_SOURCE_NEXTFRAME, "Next Frame\nNext Frame", "go-next"},
    {ID_SOURCE_NEXTSEC, "Next Second\nNext Second", "media-seek-forward"},
    {ID_SOURCE_TAIL, "Tail\nTail", "media-skip-forward"},
    {0, nullptr, nullptr},
    {ID_SOURCE_RATE, "Rate\nRate", "pictavo-rate-normal"},
    {ID_SOURCE_RATEUP, "Rateup\nRateup", "pictavo-rate-up"},
    {ID_SOURCE_RATEDOWN, "Ratedown\nRatedown", "pictavo-rate-down"},
    {0, nullptr, nullptr},
    {ID_SOURCE_GRAB, "Grab Image\nGrab Image", "camera-photo"},
};

constexpr int kCommandIds[] = {
    ID_SOURCE_OPEN,   ID_SOURCE_PLAY,     ID_SOURCE_PAUSE,     ID_SOURCE_STOP,    ID_SOURCE_HEAD,
    ID_SOURCE_PRESEC, ID_SOURCE_PREFRAME, ID_SOURCE_NEXTFRAME, ID_SOURCE_NEXTSEC, ID_SOURCE_TAIL,
    ID_SOURCE_RATE,   ID_SOURCE_RATEUP,   ID_SOURCE_RATEDOWN,  ID_SOURCE_GRAB,
};

QIcon CommandIcon(const char* pszName)
{
    const QString strName = QString::fromLatin1(pszName);
    const QIcon shipped(QStringLiteral(":/source/icons/%1.svg").arg(strName));
    return QIcon::fromTheme(strName, shipped);
}
} // namespace

static void InitSourceResources()
{
    Q_INIT_RESOURCE(source);
}

CSourcePaneToolBar::CSourcePaneToolBar(QWidget* pParent) : QToolBar(pParent)
{
    InitSourceResources();
    setObjectName(QStringLiteral("SourcePaneToolBar"));
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);

    for (const SButton& button : kButtons)
    {
        if (button.nId == 0)
        {
            addSeparator();
            continue;
        }
        const QString strText = QString::fromLatin1(button.pszText);
        const qsizetype nBreak = strText.indexOf(QLatin1Char('\n'));
        QAction* pAction = addAction(CommandIcon(button.pszIcon), strText.mid(nBreak + 1));
        pAction->setToolTip(strText.mid(nBreak + 1));
        pAction->setStatusTip(strText.left(nBreak));
        pAction->setData(button.nId);
        m_mapActions[button.nId] = pAction;
    }
}

QAction* CSourcePaneToolBar::GetAction(int nId) const
{
    const auto it = m_mapActions.find(nId);
    return it == m_mapActions.end() ? nullptr : it->second;
}

std::span<const int> CSourcePaneToolBar::GetCommandIds()
{
    return kCommandIds;
}
