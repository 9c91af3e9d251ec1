/*
 * Drives the controls dialog without a device. The tests hand it rows, a callback that applies a
 * change and, in the second test, a callback that reads the rows again. Editors are found by
 * object name, control_ followed by the row's nId, and operated through their widgets and signals.
 * One test checks which values reach the apply callback, the other how the editors follow a device
 * whose controls affect each other.
 */
#include "CVideoControlsDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <gtest/gtest.h>

namespace
{
// Fills the fields that each kind of control needs; range, items and enabled state keep the
// defaults of SControlRow unless the test sets them afterwards.
SControlRow Row(quint32 nId, SControlRow::EKind eKind, const char* pszName, int nValue)
{
    SControlRow row;
    row.nId = nId;
    row.eKind = eKind;
    row.strName = QString::fromLatin1(pszName);
    row.nValue = nValue;
    return row;
}

class ControlsDlgTest : public ::testing::Test
{
protected:
    // Widgets need a QApplication and a process may have just one, so it is created if none
    // exists. The arguments are static because QApplication keeps referring to them after this
    // method returns.
    static void SetUpTestSuite()
    {
        static int s_nArgc = 1;
        static char s_szName[] = "capture_v4l2_test";
        static char* s_pArgv[] = {s_szName, nullptr};
        if (!QApplication::instance())
            new QApplication(s_nArgc, s_pArgv);
    }
};

TEST_F(ControlsDlgTest, EveryEditorAppliesItsChangeAtOnce)
{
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
    // The third argument, the callback that reads the rows again, is null: the dialog has to work
    // without one.
    CVideoControlsDlg dlg(
        lstRows, [&](quint32 nId, int nValue) { lstApplied.emplace_back(nId, nValue); }, nullptr,
        nullptr);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Video Source"));

    auto* pGain = dlg.findChild<QWidget*>("control_1")->findChild<QSlider*>();
    ASSERT_NE(pGain, nullptr);
    EXPECT_EQ(pGain->value(), 10);
    pGain->setValue(23); // off the step grid: the driver gets 20
    EXPECT_FALSE(dlg.findChild<QWidget*>("control_2")->isEnabled());
    auto* pPower = dlg.findChild<QComboBox*>("control_3");
    ASSERT_NE(pPower, nullptr);
    EXPECT_EQ(pPower->currentText(), QStringLiteral("60 Hz"));
    // Emitting activated stands in for a user's choice. The current index stays at 2, so the
    // applied value 1 has to come from the index in the signal.
    emit pPower->activated(1);
    dlg.findChild<QCheckBox*>("control_4")->setChecked(true);
    dlg.findChild<QPushButton*>("control_5")->click();

    // Gain 23 with minimum 0 and step 5 becomes 4 x 5 = 20; a checked box and a clicked button
    // both arrive as 1. The exact comparison also shows that building the dialog applied nothing.
    EXPECT_EQ(lstApplied, (std::vector<std::pair<quint32, int>>{{1, 20}, {3, 1}, {4, 1}, {5, 1}}));
}
TEST_F(ControlsDlgTest, EditorsFollowWhatAChangeDoesToOtherControls)
{
    // A device whose automatic exposure holds the exposure, which it sets itself.
    using EKind = SControlRow::EKind;
    SControlRow autoExposure = Row(1, EKind::List, "Auto Exposure", 3);
    autoExposure.lstItems = {{1, "Manual Mode"}, {3, "Aperture Priority Mode"}};
    SControlRow exposure = Row(2, EKind::Slider, "Exposure Time, Absolute", 156);
    exposure.nMin = 1;
    exposure.nMax = 5000;
    exposure.bEnabled = false;
    std::vector<SControlRow> lstDevice = {autoExposure, exposure};
    // Plays the device: ids 1 and 2 map to rows 0 and 1, and the exposure is enabled only while
    // the mode is 1. The dialog learns of this side effect by reading the rows again.
    const auto apply = [&](quint32 nId, int nValue)
    {
        lstDevice[nId - 1].nValue = nValue;
        lstDevice[1].bEnabled = lstDevice[0].nValue == 1;
    };
    CVideoControlsDlg dlg(
        lstDevice, apply, [&] { return lstDevice; }, nullptr);
    auto* pMode = dlg.findChild<QComboBox*>("control_1");
    QWidget* pExposure = dlg.findChild<QWidget*>("control_2");
    ASSERT_TRUE(pMode && pExposure);
    EXPECT_FALSE(pExposure->isEnabled());

    // setCurrentIndex moves the visible choice but does not emit activated, so the signal is sent
    // separately. Index 0 carries value 1, which frees the exposure.
    pMode->setCurrentIndex(0);
    emit pMode->activated(0);
    EXPECT_TRUE(pExposure->isEnabled());

    // The device moves the value by itself; the next refresh shows it.
    lstDevice[1].nValue = 300;
    dlg.Refresh();
    EXPECT_EQ(pExposure->findChild<QSlider*>()->value(), 300);
    EXPECT_EQ(pExposure->findChild<QLabel*>()->text(), QStringLiteral("300"));

    // Index 1 carries value 3, so the exposure is locked again.
    pMode->setCurrentIndex(1);
    emit pMode->activated(1);
    EXPECT_FALSE(pExposure->isEnabled());
    EXPECT_EQ(lstDevice[1].nValue, 300); // the refresh itself applies nothing
}
} // namespace
