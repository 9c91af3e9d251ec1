#include "CCamPaneToolBar.h"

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
    {ID_CAM_PROPERTY, "Set the vidoe Property\nProperty", "document-properties"},
    {ID_CAM_FORMAT, "Set the video format\nFormat", "video-display"},
    {0, nullptr, nullptr},
    {ID_CAM_PREVIEW, "Preview\nPreview", "media-playback-start"},
    {ID_CAM_STOP, "Stop\nStop", "media-playback-stop"},
    {0, nullptr, nullptr},
    {ID_CAM_GRAB, "Grab Image\nGrab Image", "camera-photo"},
};

constexpr int kCommandIds[] = {ID_CAM_PROPERTY, ID_CAM_FORMAT, ID_CAM_PREVIEW, ID_CAM_STOP,
                               ID_CAM_GRAB};

QIcon CommandIcon(const char* pszName)
{
    const QString strName = QString::fromLatin1(pszName);
    const QIcon shipped(QStringLiteral(":/camera/icons/%1.svg").arg(strName));
    return QIcon::fromTheme(strName, shipped);
}
} // namespace

static void InitCameraResources()
{
    Q_INIT_RESOURCE(camera);
}

CCamPaneToolBar::CCamPaneToolBar(QWidget* pParent) : QToolBar(pParent)
{
    InitCameraResources();
    setObjectName(QStringLiteral("CamPaneToolBar"));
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

QAction* CCamPaneToolBar::GetAction(int nId) const
{
    const auto it = m_mapActions.find(nId);
    return it == m_mapActions.end() ? nullptr : it->second;
}

std::span<const int> CCamPaneToolBar::GetCommandIds()
{
    return kCommandIds;
}
