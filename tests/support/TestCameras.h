#pragma once

#include "CCapBase.h"

#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <QString>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>

// Lensora with nTestCameras test-pattern channels listed after any real camera.
inline std::unique_ptr<CCapBase> MakeCapBase(int nTestCameras)
{
    setenv("PICTAVO_TEST_CAMERAS", std::to_string(nTestCameras).c_str(), 1);
    return std::make_unique<CCapBase>();
}

// A dialog hook that answers the format dialog with the row whose text holds strSize
// ("320 x 240").
inline CCapBase::DialogHook FormatRowAnswer(const QString& strSize)
{
    return [strSize](QDialog& dlg)
    {
        auto* pList = dlg.findChild<QListWidget*>(QStringLiteral("formatList"));
        for (int i = 0; pList && i < pList->count(); ++i)
            if (pList->item(i)->text().contains(strSize))
                pList->setCurrentRow(i);
        return int(QDialog::Accepted);
    };
}

// The video widget Lensora adopted into pHost; null when it has none.
inline QWidget* VideoOf(const QWidget* pHost)
{
    return pHost->findChild<QWidget*>(QStringLiteral("lensoraVideo"));
}

// Whether the video widget shows black (every eighth pixel across and down is).
inline bool IsBlack(QWidget* pVideo)
{
    const QImage image = pVideo->grab().toImage();
    for (int y = 0; y < image.height(); y += 8)
        for (int x = 0; x < image.width(); x += 8)
            if (image.pixel(x, y) != qRgb(0, 0, 0))
                return false;
    return true;
}

// Sets the channel to the format whose row holds strSize, through its format dialog.
inline void ChooseFormat(CCapBase& cap, int nChan, const QString& strSize)
{
    CCapBase::SetDialogHook(FormatRowAnswer(strSize));
    cap.FormatChan(nChan);
    CCapBase::SetDialogHook(nullptr);
}
