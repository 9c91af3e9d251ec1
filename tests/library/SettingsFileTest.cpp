/*
 * Puts the settings file through damage, missing rights and failed writes, and checks that no data
 * is lost. A failed load must leave the CSetObj it was given unchanged and keep an existing file
 * under ".bak"; a failed save must leave the previous file in place. ExpectDamaged holds the
 * checks for damaged input, and Head, EntryUpToThumb and NestedFolders assemble such input by
 * hand. Steps that lower a process limit or give up root rights run in a child through RunInChild,
 * because the test process could not count on undoing them.
 */
#include "LibraryFixture.h"

#include "CArchive.h"
#include "SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer a damaged size must not turn into one huge allocation either.
extern "C" const char* __asan_default_options()
{
    // AddressSanitizer calls this function by name at startup; a single allocation above 256 MB is
    // then an error. It stands in for the address space limit used in other builds, which does not
    // work here because the sanitizer itself reserves a huge address range.
    return "max_allocation_size_mb=256";
}
#endif

namespace
{
// Runs fn in a child process; returns fn's result, 101 when it threw, or -signal when the
// child died. The parent's state is untouched.
int RunInChild(const std::function<int()>& fn)
{
    // The child has its own copy of memory, so a failed EXPECT inside fn would not reach the
    // parent. fn has to report through its result, which must lie between 0 and 255 to survive as
    // an exit status.
    const pid_t pid = fork();
    if (pid == 0)
    {
        try
        {
            // _exit skips exit handlers and does not flush output buffers copied from the parent,
            // which would otherwise be printed twice.
            _exit(fn());
        }
        catch (...)
        {
            _exit(101);
        }
    }
    int nStatus = 0;
    waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -WTERMSIG(nStatus);
}

bool SetLimit(int nResource, rlim_t nLimit)
{
    // Soft and hard limit are lowered together, and an unprivileged process cannot raise the hard
    // one again, so call this only in a child.
    const rlimit limit{nLimit, nLimit};
    return setrlimit(nResource, &limit) == 0;
}

rlim_t AddressSpaceNow()
{
    // The first number in statm is the total virtual size in pages: 50000 pages of 4096 bytes are
    // 204800000 bytes. If it cannot be read, the result is 0.
    long nPages = 0;
    FILE* pFile = fopen("/proc/self/statm", "r");
    if (pFile)
    {
        if (fscanf(pFile, "%ld", &nPages) != 1)
            nPages = 0;
        fclose(pFile);
    }
    return rlim_t(nPages) * sysconf(_SC_PAGESIZE);
}

// A small library that touches every record kind: nested folders, entries with and without a
// thumbnail.
QByteArray ValidFile()
{
    CSetObj set;
    set.m_strImageDir = "/d";
    CNodeObj* pA = AddNode(set.m_pRootNode, "A");
    AddClip(pA, "/a.png", "a", 3, 2, 1);
    AddClip(AddNode(pA, "B"), "/b.png", "b");
    // A folder's entries follow its sub-folders in the file, so this is the last record.
    // BytesAfterTheLibraryAreDamage relies on that.
    AddClip(set.m_pRootNode, "/r.png", "r", 1, 1, 2);
    QTemporaryDir dir;
    const QString strPath = dir.filePath("valid.dat");
    EXPECT_TRUE(SaveSettings(strPath, &set));
    // The bytes are read before dir goes out of scope and removes the file.
    return ReadAll(strPath);
}

// Marks a settings root so a test can tell it was left alone.
void Mark(CSetObj* pSet)
{
    pSet->m_clrBack = 0x00010203;
    pSet->m_strImageDir = "/kept";
    pSet->m_pRootNode->SetName("Kept");
    AddNode(pSet->m_pRootNode, "child");
}

void ExpectMarked(const CSetObj& set, const CNodeObj* pRoot)
{
    EXPECT_EQ(set.m_clrBack, 0x00010203u);
    EXPECT_EQ(set.m_strImageDir, "/kept");
    // The same pointer, not just equal content: a failed load must not have put a new root in
    // place.
    EXPECT_EQ(set.m_pRootNode, pRoot);
    EXPECT_EQ(set.m_pRootNode->GetName(), "Kept");
    EXPECT_EQ(set.m_pRootNode->m_lstNodes.GetCount(), 1);
}

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString Path() const { return m_dir.filePath("pvOptions.dat"); }
    QString Backup() const { return Path() + ".bak"; }

    // Loads bytes into a marked root and checks the load failed soundly.
    void ExpectDamaged(const QByteArray& bytes)
    {
        ASSERT_TRUE(WriteAll(Path(), bytes));
        CSetObj set;
        Mark(&set);
        const CNodeObj* pRoot = set.m_pRootNode;
        SettingsLoadReport report;
        EXPECT_FALSE(LoadSettings(Path(), &set, &report));
        EXPECT_TRUE(report.bOpened);
        EXPECT_TRUE(report.bDamaged);
        EXPECT_TRUE(report.strReason.startsWith("at byte ")) << report.strReason.toStdString();
        EXPECT_EQ(report.strBackupPath, Backup());
        // Called repeatedly, this also shows that a new damaged file replaces the backup of the
        // one before.
        EXPECT_EQ(ReadAll(Backup()), bytes);
        ExpectMarked(set, pRoot);
    }

    QTemporaryDir m_dir;
};
} // namespace

TEST_F(SettingsFileTest, MissingFileKeepsDefaults)
{
    CSetObj set;
    Mark(&set);
    const CNodeObj* pRoot = set.m_pRootNode;
    SettingsLoadReport report;
    EXPECT_FALSE(LoadSettings(Path(), &set, &report));
    // Both flags are false for a file that could not be opened, as opposed to a damaged one. With
    // no file there is also nothing to back up.
    EXPECT_FALSE(report.bOpened);
    EXPECT_FALSE(report.bDamaged);
    EXPECT_FALSE(QFileInfo::exists(Backup()));
    ExpectMarked(set, pRoot);
}

TEST_F(SettingsFileTest, UnreadableFileIsMovedAsideBeforeASaveCanReplaceIt)
{
    const QByteArray previous = ValidFile();
    ASSERT_TRUE(WriteAll(Path(), previous));
    ASSERT_TRUE(QFile::setPermissions(Path(), QFileDevice::Permissions()));
    // As root the file would still be readable: the child drops to an unprivileged user that
    // may write in the folder but not read the file.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));
    // The child's result names the step that failed: 2 changing the user, 3 the load, 4 its
    // report, 5 the save.
    const int nResult = RunInChild(
        [&]
        {
            if (getuid() == 0 && setuid(65534) != 0)
                return 2;
            CSetObj set;
            SettingsLoadReport report;
            if (LoadSettings(Path(), &set, &report) || report.bOpened || report.bDamaged)
                return 3;
            // Renaming needs write permission in the folder but none on the file, so the file can
            // be kept aside although it cannot be read.
            if (report.strBackupPath != Backup() || report.strReason.isEmpty())
                return 4;
            return SaveSettings(Path(), &set) ? 0 : 5;
        });
    EXPECT_EQ(nResult, 0);
    // The moved file still has no permissions; the owner's are restored to read its content.
    ASSERT_TRUE(QFile::setPermissions(Backup(), QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(ReadAll(Backup()), previous);
    CSetObj set;
    EXPECT_TRUE(LoadSettings(Path(), &set));
}

TEST_F(SettingsFileTest, FileCutAtEveryOffsetFailsAndIsKeptAside)
{
    const QByteArray valid = ValidFile();
    // ValidFile gives an empty array when it fails, and the loop below would then check nothing.
    ASSERT_GT(valid.size(), 100);
    // Starts with the empty file, which counts as damaged too, and stops one byte short of the
    // whole one, which must load.
    for (qsizetype n = 0; n < valid.size(); ++n)
    {
        SCOPED_TRACE(n);
        ExpectDamaged(valid.left(n));
        // A failed ASSERT in ExpectDamaged leaves only that function. Without this the same
        // failure could be repeated for each remaining offset.
        if (HasFatalFailure() || HasNonfatalFailure())
            return;
    }
    ASSERT_TRUE(WriteAll(Path(), valid));
    CSetObj set;
    EXPECT_TRUE(LoadSettings(Path(), &set));
}

namespace
{
QByteArray Head()
{
    // Back colour, image folder, image type and root name. Whatever a test appends begins with the
    // root's sub-folder count.
    return Hex("BAD2E000") + WideShort("/d") + Hex("00000000") + WideShort("root");
}
QByteArray EntryUpToThumb()
{
    // Path, empty source, name, source type 0 and frame 0; the thumbnail's width and height have
    // to come next.
    return WideShort("/p") + WideShort("") + WideShort("n") + Hex("00000000") + Hex("00000000");
}
QByteArray NestedFolders(int nDepth)
{
    // Each outer folder is an empty name and a sub-folder count of 1. The innermost has two zero
    // counts, and then the outer folders' entry counts follow, since those come after the
    // sub-folders. nDepth 2 gives three folders, the root included.
    QByteArray bytes = Hex("BAD2E000") + WideShort("/d") + Hex("00000000");
    for (int i = 0; i < nDepth; ++i)
        bytes += WideShort("") + Hex("01000000");
    bytes += WideShort("") + Hex("00000000") + Hex("00000000");
    for (int i = 0; i < nDepth; ++i)
        bytes += Hex("00000000");
    return bytes;
}
} // namespace

TEST_F(SettingsFileTest, AbsurdCountsAndSizesFailWithinBoundedMemory)
{
    const struct
    {
        // "0000000001000000" stands for no sub-folders and one entry. 65535 x 65535 pixels need
        // about 12.9 billion bytes, more than 32 bits can hold. A 1 x 1 thumbnail needs 40 + 3 =
        // 43 bytes and gets 42.
        const char* pszWhat;
        QByteArray bytes;
    } cases[] = {
        {"2^31-1 folders", Head() + Hex("FFFFFF7F") + WideShort("")},
        {"2^31-1 entries", Head() + Hex("00000000") + Hex("FFFFFF7F") + EntryUpToThumb()},
        {"65535 x 65535 thumbnail", Head() + Hex("0000000001000000") + EntryUpToThumb() +
                                        Hex("FFFF0000FFFF0000") + QByteArray(100, 'x')},
        {"overflowing thumbnail", Head() + Hex("0000000001000000") + EntryUpToThumb() +
                                      Hex("FFFFFF7FFFFFFF7F") + QByteArray(100, 'x')},
        {"2^31-1 x 1 thumbnail", Head() + Hex("0000000001000000") + EntryUpToThumb() +
                                     Hex("FFFFFF7F01000000") + QByteArray(100, 'x')},
        {"thumbnail one byte short", Head() + Hex("0000000001000000") + EntryUpToThumb() +
                                         Hex("0100000001000000") + QByteArray(42, 'x')},
        {"wide name of 2^31-1 units", Hex("BAD2E000") + Hex("FFFEFFFFFFFFFFFFFF7F") + "abcd"},
        {"wide name of 2^31 units", Hex("BAD2E000") + Hex("FFFEFFFFFFFF00000080") + "abcd"},
        {"narrow name of 2^32-2 bytes", Hex("BAD2E000") + Hex("FFFFFFFEFFFFFF") + "abcd"},
        {"folders nested too deep", NestedFolders(CArchive::kMaxDepth + 100000)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        ASSERT_TRUE(WriteAll(Path(), c.bytes));
#if !defined(__SANITIZE_ADDRESS__)
        // A load that honoured an absurd size would need gigabytes; give it 256 MB more
        // address space than it already has.
        const rlim_t nCap = AddressSpaceNow() + (256u << 20);
        // The child goes first, so a load that runs out of memory or crashes ends only the child.
        // An exception such as bad_alloc comes back as 101, a crash as a negative signal number.
        const int nResult = RunInChild(
            [&]
            {
                if (!SetLimit(RLIMIT_AS, nCap))
                    return 2;
                CSetObj set;
                SettingsLoadReport report;
                return !LoadSettings(Path(), &set, &report) && report.bDamaged ? 0 : 1;
            });
        EXPECT_EQ(nResult, 0);
#endif
        // The same bytes again in the test process, to check the report, the backup and the
        // unchanged root.
        ExpectDamaged(c.bytes);
    }
}

// A whole library followed by more bytes: a count was damaged (here the root's entry count
// lost its last entry), so the file is damaged, not a shorter library.
TEST_F(SettingsFileTest, BytesAfterTheLibraryAreDamage)
{
    const QByteArray valid = ValidFile();
    ExpectDamaged(valid + Hex("00"));
    QByteArray cutCount = valid;
    const QByteArray oneEntry = Hex("01000000") + WideShort("/r.png");
    // 01000000 alone occurs in several places; together with the path behind it, it is the root's
    // entry count.
    const qsizetype nCount = cutCount.lastIndexOf(oneEntry);
    ASSERT_GT(nCount, 0);
    // With a count of 0 the library ends here, and the whole record of /r.png is left over.
    cutCount.replace(nCount, 4, Hex("00000000"));
    ExpectDamaged(cutCount);
}

TEST_F(SettingsFileTest, DeepButSaneNestingLoads)
{
    ASSERT_TRUE(WriteAll(Path(), NestedFolders(500)));
    CSetObj set;
    ASSERT_TRUE(LoadSettings(Path(), &set));
    int nDepth = 0;
    // Walks down the only child of each folder and ends at the innermost, which has none. The root
    // is not counted.
    for (const CNodeObj* pNode = set.m_pRootNode; pNode->m_lstNodes.GetCount() == 1;
         pNode = pNode->m_lstNodes.GetAtIndex<CNodeObj>(0))
        ++nDepth;
    EXPECT_EQ(nDepth, 500);
}

TEST_F(SettingsFileTest, TooDeepATreeIsNotSaved)
{
    CSetObj set;
    ASSERT_TRUE(SaveSettings(Path(), &set));
    const QByteArray previous = ReadAll(Path());
    CNodeObj* pNode = set.m_pRootNode;
    // Together with the root this makes a chain of kMaxDepth + 1 folders.
    for (int i = 0; i < CArchive::kMaxDepth; ++i)
        pNode = AddNode(pNode, "deeper");
    QString strError;
    EXPECT_FALSE(SaveSettings(Path(), &set, &strError));
    EXPECT_TRUE(strError.contains("nested deeper")) << strError.toStdString();
    // The refused save must not have touched the file that was there.
    EXPECT_EQ(ReadAll(Path()), previous);
}

TEST_F(SettingsFileTest, SaveAfterDamageLeavesTheBackup)
{
    // The cut falls in the last entry's thumbnail, so the load fails only at the very end, after
    // everything else has been read.
    const QByteArray damaged = ValidFile().chopped(3);
    ExpectDamaged(damaged);
    CSetObj set;
    ASSERT_TRUE(SaveSettings(Path(), &set));
    EXPECT_EQ(ReadAll(Backup()), damaged);
    EXPECT_TRUE(LoadSettings(Path(), &set));
}

TEST_F(SettingsFileTest, SaveReplacesALongerFileWhole)
{
    CSetObj big;
    // Ten thumbnails of 14440 bytes make this file far longer than the next one. Bytes left over
    // from it would count as damage when loading.
    for (int i = 0; i < 10; ++i)
        AddClip(big.m_pRootNode, QString("/%1.bmp").arg(i), "x", 80, 60, i);
    ASSERT_TRUE(SaveSettings(Path(), &big));
    CSetObj small;
    ASSERT_TRUE(SaveSettings(Path(), &small));
    CSetObj loaded;
    ASSERT_TRUE(LoadSettings(Path(), &loaded));
    EXPECT_EQ(loaded.m_pRootNode->m_lstClips.GetCount(), 0);
    EXPECT_EQ(QFileInfo(Path()).size(), ReadAll(Path()).size());
    // Nothing else may remain in the folder, neither a temporary file nor a backup.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"pvOptions.dat"});
}

TEST_F(SettingsFileTest, UnwritableTargetFailsWithReason)
{
    const QString strMissingFolder = m_dir.filePath("no/such/folder/pvOptions.dat");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("isadir"));
    for (const QString& strPath : {strMissingFolder, m_dir.filePath("isadir")})
    {
        SCOPED_TRACE(strPath.toStdString());
        CSetObj set;
        QString strError;
        EXPECT_FALSE(SaveSettings(strPath, &set, &strError));
        EXPECT_FALSE(strError.isEmpty());
    }
    // A save does not create missing folders.
    EXPECT_FALSE(QFileInfo::exists(strMissingFolder));
    EXPECT_TRUE(QFileInfo(m_dir.filePath("isadir")).isDir());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
}

TEST_F(SettingsFileTest, InterruptedSaveLeavesThePreviousFile)
{
    const QByteArray previous = ValidFile();
    ASSERT_TRUE(WriteAll(Path(), previous));
    // The child may write at most 64 KiB per file; the library needs about 290 KiB.
    const int nResult = RunInChild(
        [&]
        {
            if (!SetLimit(RLIMIT_FSIZE, 64 << 10))
                return 2;
            // By default this signal ends the process at the limit. Ignored, the write fails with
            // an error instead, which SaveSettings has to report.
            signal(SIGXFSZ, SIG_IGN);
            CSetObj set;
            for (int i = 0; i < 20; ++i)
                AddClip(set.m_pRootNode, QString("/%1.bmp").arg(i), "x", 80, 60, i);
            QString strError;
            return !SaveSettings(Path(), &set, &strError) && !strError.isEmpty() ? 0 : 1;
        });
    EXPECT_EQ(nResult, 0);
    EXPECT_EQ(ReadAll(Path()), previous);
    // The incomplete new file must be gone as well.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"pvOptions.dat"});
}
