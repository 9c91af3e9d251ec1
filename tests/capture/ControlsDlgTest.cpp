#include "CVideoControlsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace
{
SControlRow Row(quint32 nId, SControlRow::EKind eKind, const char* pszName, int nValue)
{
    SControlRow row;
    row.nId = nId;
    row.eKind = eKind;
    row.strName = QString::fromLatin1(pszName);
    row.nValue = nValue;
    return row;
}

TEST(ControlsDlgTest, EveryEditorAppliesItsChangeAtOnce)
{
    int nArgc = 1;
    char szName[] = "capture_v4l2_test";
    char* pArgv[] = {szName, nullptr};
    QApplication app(nArgc, pArgv);

    using EKind = SControlRow::EKind;
    SControlRow gain = Row(1, EKind::Slider, "Gain", 10);
    gain.nMin = 0;
    gain.nMax = 100;
    gain.nStep = 5;
    SControlRow locked = Row(2, EKind::Slider, "Exposure", 50);
    locked.nMax = 100;
    locked.bEnabled = false;
    SControlRow power = Row(3, EKind::List, "Power Line Frequency", 2);
    power.lstItems = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
    const std::vector<SControlRow> lstRows = {gain, locked, power,
                                              Row(4, EKind::CheckBox, "Auto Focus", 0),
                                              Row(5, EKind::Button, "Pan Reset", 0)};

    std::vector<std::pair<quint32, int>> lstApplied;
    CVideoControlsDlg dlg(
        lstRows, [&](quint32 nId, int nValue) { lstApplied.emplace_back(nId, nValue); }, nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Video Source"));

    auto* pGain = dlg.findChild<QWidget*>("control_1")->findChild<QSlider*>();
    ASSERT_NE(pGain, nullptr);
    EXPECT_EQ(pGain->value(), 10);
    pGain->setValue(23); // off the step grid: the driver gets 20
    EXPECT_FALSE(dlg.findChild<QWidget*>("control_2")->isEnabled());
    auto* pPower = dlg.findChild<QComboBox*>("control_3");
    ASSERT_NE(pPower, nullptr);
    EXPECT_EQ(pPower->currentText(), QStringLiteral("60 Hz"));
    emit pPower->activated(1);
    dlg.findChild<QCheckBox*>("control_4")->setChecked(true);
    dlg.findChild<QPushButton*>("control_5")->click();

    EXPECT_EQ(lstApplied, (std::vector<std::pair<quint32, int>>{{1, 20}, {3, 1}, {4, 1}, {5, 1}}));
}
} // namespace
