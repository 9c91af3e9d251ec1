// The save after each change: written by a worker while the library goes on changing, byte
// for byte what the exit save writes, and failures reported.
#include "CAutoSave.h"
#include "LibraryFixture.h"
#include "SettingsFile.h"
#include "WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>

namespace
{
using namespace std::chrono_literals;

QCoreApplication& TestApp()
{
    static int s_argc = 1;
    static char s_arg0[] = "library_autosave_test";
    static char* s_argv[] = {s_arg0, nullptr};
    static auto* s_pApp = new QCoreApplication(s_argc, s_argv);
    return *s_pApp;
}

class AutoSaveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TestApp();
        ASSERT_TRUE(m_dir.isValid());
        m_set.m_strImageDir = "/d";
        for (int i = 0; i < 300; ++i)
            AddClip(AddNode(m_set.m_pRootNode, QString("F%1").arg(i)), QString("/%1.png").arg(i),
                    QString("c%1").arg(i), 80, 60, i);
    }
    QString Path() const { return m_dir.filePath("pvOptions.dat"); }

    QTemporaryDir m_dir;
    CSetObj m_set;
};
} // namespace

TEST_F(AutoSaveTest, WritesShortlyAfterAChange)
{
    CAutoSave autoSave(Path(), &m_set, 50ms);
    autoSave.MarkChanged();
    EXPECT_TRUE(autoSave.HasUnsavedChanges());
    EXPECT_FALSE(QFile::exists(Path())) << "not at once";
    ASSERT_TRUE(WaitFor([&] { return !autoSave.HasUnsavedChanges(); }));
    CSetObj saved;
    ASSERT_TRUE(LoadSettings(Path(), &saved));
    ExpectSameTree(m_set.m_pRootNode, saved.m_pRootNode);
    EXPECT_LT(autoSave.GetLongestSnapshot(), 1s);

    // Changes that come while a write runs are saved after it: the file ends as the exit
    // save would write it.
    for (int i = 0; i < 5; ++i)
    {
        AddNode(m_set.m_pRootNode, QString("late %1").arg(i));
        autoSave.MarkChanged();
        WaitFor([] { return false; }, 30);
    }
    ASSERT_TRUE(WaitFor([&] { return !autoSave.HasUnsavedChanges(); }));
    ASSERT_TRUE(SaveSettings(m_dir.filePath("exit.dat"), &m_set));
    EXPECT_EQ(ReadAll(Path()), ReadAll(m_dir.filePath("exit.dat")));
}

TEST_F(AutoSaveTest, SnapshotOutlivesTheEntriesItWasTakenFrom)
{
    CAutoSave autoSave(Path(), &m_set, 0ms);
    for (int i = 0; i < 20; ++i)
    {
        autoSave.MarkChanged();
        // Let the timer fire, then tear the tree down while the worker may be writing.
        QCoreApplication::processEvents();
        m_set.m_pRootNode->m_lstNodes.DeleteAll();
        for (int j = 0; j < 30; ++j)
            AddClip(AddNode(m_set.m_pRootNode, "n"), "/x.png", "x", 80, 60, j);
    }
    QString strError;
    ASSERT_TRUE(autoSave.SaveNow(&strError)) << strError.toStdString();
    EXPECT_FALSE(autoSave.HasUnsavedChanges());
    CSetObj saved;
    ASSERT_TRUE(LoadSettings(Path(), &saved));
    ExpectSameTree(m_set.m_pRootNode, saved.m_pRootNode);
}

TEST_F(AutoSaveTest, FailureIsReportedAndRetriedAtTheNextChange)
{
    ASSERT_TRUE(QDir().mkpath(Path())); // a folder where the file belongs
    CAutoSave autoSave(Path(), &m_set, 0ms);
    QSignalSpy failed(&autoSave, &CAutoSave::saveFailed);
    autoSave.MarkChanged();
    ASSERT_TRUE(WaitFor([&] { return failed.count() == 1; }));
    EXPECT_FALSE(failed.first().first().toString().isEmpty());
    EXPECT_TRUE(autoSave.HasUnsavedChanges());
    ASSERT_TRUE(QDir().rmdir(Path()));
    autoSave.MarkChanged();
    ASSERT_TRUE(WaitFor([&] { return !autoSave.HasUnsavedChanges(); }));
    EXPECT_EQ(failed.count(), 1);
    CSetObj saved;
    EXPECT_TRUE(LoadSettings(Path(), &saved));
}
