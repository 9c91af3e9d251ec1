#pragma once

#include <QToolBar>

#include <array>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

class QAction;

enum class EPaneButton
{
    Push,
    Checkable,
};

// What follows a button on the bar.
enum class EPaneAfter
{
    Button,
    Separator,
};

// Which of a row's texts becomes the action's own text (its name in the bar's overflow menu and
// for screen readers).
enum class EPaneText
{
    Tip,
    Prompt,
};

// One button of a pane toolbar.
struct SPaneButton
{
    int nId;
    const char* pszPrompt;   // status-bar prompt
    const char* pszTip;      // tooltip
    const char* pszIcon;     // freedesktop icon name
    const char* pszFallback; // shipped icon (resource path) when the theme has none
    EPaneButton eButton = EPaneButton::Push;
    EPaneAfter eAfter = EPaneAfter::Button;
};

// The ids of a button table in button order, for a bar's static list of its commands.
template <std::size_t N>
constexpr std::array<int, N> PaneCommandIds(const SPaneButton (&buttons)[N])
{
    std::array<int, N> ids{};
    for (std::size_t i = 0; i < N; ++i)
        ids[i] = buttons[i].nId;
    return ids;
}

// A pane's toolbar: fixed in place (no gripper, not movable, not floatable), 16x16 icons without
// text, built from a table of buttons whose actions carry their command id as data. It decides
// nothing: the owning pane connects the actions and sets their states. User-interface thread
// only.
class CPaneToolBar : public QToolBar
{
    Q_OBJECT

public:
    // Null for an id that is not on this bar.
    QAction* GetAction(int nId) const;
    // In button order.
    std::span<const int> GetCommandIds() const { return m_vecIds; }

protected:
    CPaneToolBar(const QString& strObjectName, EPaneText eText, QWidget* pParent);

    // Appends the buttons. The fallback icons' resources must be registered before.
    void AddButtons(std::span<const SPaneButton> buttons);

private:
    EPaneText m_eText;
    std::vector<int> m_vecIds;
    std::map<int, QAction*> m_mapActions; // children of this bar
};
