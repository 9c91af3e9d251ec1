#pragma once

#include <QWidget>

class CClipObj;
class CEditDlg;
class CEditPaneToolBar;

// The preview pane: the viewer CEditDlg below the toolbar CEditPaneToolBar. The main frame
// wraps it in its "Preview Pane" dock. The pane routes the toolbar's commands to the viewer
// and keeps their enable and check states. User-interface thread only.
class CEditPane : public QWidget
{
    Q_OBJECT

public:
    // The viewer starts with g_SetObj's background colour.
    explicit CEditPane(QWidget* pParent = nullptr);
    ~CEditPane() override;

    // Shows a copy of the entry; the entry stays its folder's.
    void ShowClip(const CClipObj* pClip);
    // 0x00BBGGRR, from the current look; repaints the viewer.
    void SetBackColor(quint32 clrBack);

    CEditDlg* GetEditDlg() const { return m_pEditDlg; }
    CEditPaneToolBar* GetToolBar() const { return m_pToolBar; }

    // Toolbar at its fixed height over the full width, the viewer filling the rest.
    void AdjustLayout();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    void OnUpdateCommands();

    CEditDlg* m_pEditDlg;         // owned as a child widget
    CEditPaneToolBar* m_pToolBar; // owned as a child widget
};
