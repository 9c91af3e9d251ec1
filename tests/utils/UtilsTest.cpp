/*
 * Checks two utilities: which elements an owning list deletes and when, and what the system
 * information object reports about paths and files. The list test counts live instances, so a leak
 * or an early delete shows as a wrong number. The data path test changes the process environment
 * and puts it back at its end.
 */
#include "CMyList.h"
#include "CSystemInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Counts live instances, so a test sees which elements a list deleted.
class CCounted : public CObject
{
public:
    explicit CCounted(int nId) : m_nId(nId) { ++s_nLive; }
    ~CCounted() override { --s_nLive; }
    int m_nId;
    static inline int s_nLive = 0;
};

// Needs a valid index when the result is dereferenced, as FindIndex() gives null outside the list.
CCounted* At(const CMyList& lst, int nIndex)
{
    return lst.GetAtIndex<CCounted>(nIndex);
}
} // namespace

TEST(MyList, OwnsItsElements)
{
    {
        CMyList lst;
        for (int i = 0; i < 4; ++i)
            lst.AddTail(new CCounted(i));
        ASSERT_EQ(lst.GetCount(), 4);
        // With four elements the last index is 3, so 4 is just past the end.
        EXPECT_EQ(lst.FindIndex(4), nullptr);
        EXPECT_EQ(lst.FindIndex(-1), nullptr);

        lst.DeleteAt(lst.FindIndex(1));
        EXPECT_EQ(CCounted::s_nLive, 3);
        std::vector<int> ids;
        // GetNextAs() returns the element at pos and moves pos on; it becomes null after the last
        // one, which ends the loop.
        for (POSITION pos = lst.GetHeadPosition(); pos;)
            ids.push_back(lst.GetNextAs<CCounted>(pos)->m_nId);
        EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));

        // RemoveAt unlinks without deleting: the caller takes the element over.
        CCounted* pTaken = At(lst, 2);
        // Index 2 now holds id 3. The pointer had to be fetched before this, since the list no
        // longer leads to the element afterwards.
        lst.RemoveAt(lst.FindIndex(2));
        EXPECT_EQ(lst.GetCount(), 2);
        EXPECT_EQ(CCounted::s_nLive, 3);
        delete pTaken;

        lst.DeleteAll();
        EXPECT_EQ(lst.GetCount(), 0);
        EXPECT_EQ(lst.GetHeadPosition(), nullptr);
        EXPECT_EQ(CCounted::s_nLive, 0);
        // The list stays usable after DeleteAll(), and this element is left for its destructor to
        // delete.
        lst.AddTail(new CCounted(9));
        EXPECT_EQ(At(lst, 0)->m_nId, 9);
    }
    EXPECT_EQ(CCounted::s_nLive, 0) << "what is still listed goes with the list";
}

TEST(SystemInfo, ExePathIsTheProgramFolderWithSlash)
{
    const QString strExePath = g_ExtSysInfo.GetExePath();
    EXPECT_TRUE(strExePath.endsWith('/'));
    EXPECT_TRUE(QFileInfo::exists(strExePath + "utils_test"));
}

TEST(SystemInfo, IsExistFileOnlyForFiles)
{
    QTemporaryDir dir;
    const QString strFile = dir.filePath("a.png");
    QFile file(strFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_NE(g_ExtSysInfo.IsExistFile(strFile), 0);
    // Only the case differs from a.png, so this holds on a case-sensitive file system.
    EXPECT_EQ(g_ExtSysInfo.IsExistFile(dir.filePath("A.png")), 0);
    EXPECT_EQ(g_ExtSysInfo.IsExistFile(dir.path()), 0);
    EXPECT_EQ(g_ExtSysInfo.IsExistFile(QString()), 0);
}

TEST(SystemInfo, DataPathIsPictavoHomeFixedAtStart)
{
    const QByteArray saved = qgetenv("PICTAVO_HOME");
    const QString strDataPath = g_ExtSysInfo.GetDataPath();
    // PICTAVO_HOME has to be set before the program starts, without a trailing slash, as exactly
    // one is added.
    EXPECT_EQ(strDataPath, QFile::decodeName(saved) + '/');
    EXPECT_TRUE(QFileInfo(strDataPath).isDir()) << "the data folder is created";

    // What happens to the environment later does not move it.
    QTemporaryDir dir;
    qputenv("PICTAVO_HOME", QFile::encodeName(dir.filePath("new/home")));
    EXPECT_EQ(g_ExtSysInfo.GetDataPath(), strDataPath);
    qunsetenv("PICTAVO_HOME");
    EXPECT_EQ(g_ExtSysInfo.GetDataPath(), strDataPath);
    // Later tests in this process see the original value again.
    qputenv("PICTAVO_HOME", saved);
}
