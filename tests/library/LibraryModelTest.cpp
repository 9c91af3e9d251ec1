/*
 * Checks the library's data model and its file format byte by byte: string forms in CArchive, the
 * record of one entry, whole settings files, and the removal of folders together with their image
 * files. Strings and single entries go through an in-memory QBuffer, whole libraries through
 * SaveSettings and LoadSettings. Expected bytes are spelled out in hex, so a mistake made the same
 * way in storing and loading still shows. Two fixtures build their trees in SetUp: RoundTrip for
 * saving and loading, TreeOnDisk for the removal rules, where the entries point at real files.
 */
#include "LibraryFixture.h"

#include "CArchive.h"
#include "CSystemInfo.h"
#include "SettingsFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace
{
QByteArray StoreString(const QString& str)
{
    QByteArray bytes;
    // QBuffer writes straight into bytes, so the array holds the whole encoding, length header
    // included.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::EMode::Store);
    ar.WriteString(str);
    EXPECT_TRUE(ar.IsOK());
    return bytes;
}

// Reads one string from bytes; *pbOK says whether the archive stayed sound, *pnEnd where it
// stopped.
QString LoadString(QByteArray bytes, bool* pbOK, qint64* pnEnd = nullptr)
{
    // QBuffer needs a non-const array that outlives it, which is why bytes is taken by value.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    CArchive ar(&buffer, CArchive::EMode::Load);
    const QString str = ar.ReadString();
    *pbOK = ar.IsOK();
    if (pnEnd)
        *pnEnd = ar.GetPosition();
    if (!ar.IsOK())
    {
        // A failed load has to name the offset where it stopped; the settings file tests expect
        // the same prefix in the load report.
        EXPECT_TRUE(ar.GetError().startsWith("at byte ")) << ar.GetError().toStdString();
    }
    return str;
}

QByteArray StoreClip(CClipObj& clip)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    CArchive ar(&buffer, CArchive::EMode::Store);
    clip.Serialize(ar);
    EXPECT_TRUE(ar.IsOK());
    return bytes;
}
} // namespace

// Works on the global g_SetObj, so it holds only while no earlier test in the same process has
// changed that object.
TEST(SettingsFile, DefaultStateIsWrittenExactly)
{
    const QString strDataPath = g_ExtSysInfo.GetDataPath();
    EXPECT_EQ(strDataPath, QString::fromLocal8Bit(qgetenv("PICTAVO_HOME")) + '/');
    const QString strImageDir = strDataPath + "ImageDir";
    EXPECT_EQ(g_SetObj.m_strImageDir, strImageDir);
    EXPECT_TRUE(QFileInfo(strImageDir).isDir()) << "g_SetObj creates the default image folder";

    const QString strPath = SettingsFilePath();
    EXPECT_EQ(strPath, strDataPath + "pvOptions.dat");
    ASSERT_TRUE(SaveSettings(strPath, &g_SetObj));
    // Back colour 0x00E0D2BA low byte first, image folder, image type 0, then the root folder: its
    // name (0F is 15 units), no sub-folders, no entries.
    const QByteArray expected = Hex("BAD2E000") + WideShort(strImageDir) + Hex("00000000") +
                                Hex("FFFEFF0F") + Utf16Le("Image Directory") + Hex("00000000") +
                                Hex("00000000");
    EXPECT_EQ(ReadAll(strPath).toHex(' '), expected.toHex(' '));
}

TEST(Archive, WideStringLengthForms)
{
    const struct
    {
        int nLength;
        // The marker FFFEFF, then the length: one byte up to 254, FF and 16 bits up to 0xFFFD, FF
        // FFFF and 32 bits beyond that. 70000 is 0x11170, so its header ends in 70110100.
        const char* pszHeader;
    } cases[] = {
        {0, "FFFEFF00"},
        {8, "FFFEFF08"},
        {254, "FFFEFFFE"},
        {255, "FFFEFFFFFF00"},
        {300, "FFFEFFFF2C01"},
        {0xFFFD, "FFFEFFFFFDFF"},
        {0xFFFE, "FFFEFFFFFFFFFEFF0000"},
        {70000, "FFFEFFFFFFFF70110100"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nLength);
        QString str;
        // Units run from 0x20 to 0x301F and then start again. They stay below the surrogate range,
        // and both bytes of a unit vary, so swapped or dropped bytes are noticed.
        for (int i = 0; i < c.nLength; ++i)
            str += QChar(0x20 + i % 0x3000);
        const QByteArray bytes = StoreString(str);
        // The text takes the last 2 * nLength bytes; what stands before it is the header.
        EXPECT_EQ(bytes.left(bytes.size() - 2 * c.nLength).toHex(), Hex(c.pszHeader).toHex());
        EXPECT_EQ(bytes.right(2 * c.nLength), Utf16Le(str));
        bool bOK = false;
        qint64 nEnd = 0;
        EXPECT_EQ(LoadString(bytes, &bOK, &nEnd), str);
        EXPECT_TRUE(bOK);
        // The reader must stop right behind the string, or the next field of a record would be
        // read from the wrong place.
        EXPECT_EQ(nEnd, bytes.size());
    }
    EXPECT_EQ(StoreString("ImageDir"), Hex("FFFEFF08") + Utf16Le("ImageDir"));
}

TEST(Archive, NarrowStringsAreReadAndConverted)
{
    const QString str300(300, 'a');
    const struct
    {
        // The length counts bytes, not characters: the UTF-8 form of the accented word has five
        // bytes for four letters. 300 is stored as FF 2C01. The 32-bit form is accepted even for a
        // length of 5, which would fit in one byte. In the code page case 0x80 becomes U+20AC,
        // while 0x81, which has no character there, comes through as U+0081.
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {Hex("00"), ""},
        {Hex("05") + "hello", "hello"},
        {Hex("05") + "Caf\xC3\xA9", QString::fromUtf8("Caf\xC3\xA9")},
        // Not UTF-8: written under the Windows code page.
        {Hex("04") + "Caf\xE9", QString::fromUtf8("Caf\xC3\xA9")},
        {Hex("06") + "\x80\x93x\x94\x81\xFF",
         QString::fromUtf16(u"\u20AC\u201Cx\u201D\u0081\u00FF")},
        {Hex("FF2C01") + str300.toLatin1(), str300},
        {Hex("FFFFFF05000000") + "abcde", "abcde"},
        // The wide marker followed by the 16-bit length form.
        {Hex("FFFEFFFF0001") + Utf16Le(QString(256, QChar(0x65E5))), QString(256, QChar(0x65E5))},
    };
    for (const auto& c : cases)
    {
        // The first eight bytes are enough to tell the cases apart and keep the trace short for
        // the long strings.
        SCOPED_TRACE(c.bytes.left(8).toHex().toStdString());
        bool bOK = false;
        qint64 nEnd = 0;
        EXPECT_EQ(LoadString(c.bytes, &bOK, &nEnd), c.expected);
        EXPECT_TRUE(bOK);
        EXPECT_EQ(nEnd, c.bytes.size());
    }
}

TEST(Archive, BadStringsFailWithoutAllocating)
{
    // Some cases end before or inside the length, others announce more text than follows. The last
    // one claims 0x7FFFFFFE narrow bytes, a valid number, but only four are there.
    const QByteArray cases[] = {
        QByteArray(),
        Hex("05") + "abc",
        Hex("FFFEFF"),
        Hex("FFFEFF08") + "abc",
        Hex("FFFEFFFFFFFFFFFFFF7F") + "abcd", // 2^31 - 1 code units claimed
        Hex("FFFEFFFFFFFF00000080"),          // 2^31 code units: invalid
        Hex("FFFFFFFFFFFFFF"),                // narrow length 0xFFFFFFFF never occurs
        Hex("FFFFFFFEFFFF7F") + "abcd",
    };
    for (const QByteArray& bytes : cases)
    {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // Starts as true so that the check below proves the failure was reported.
        bool bOK = true;
        // Text read before the end of the data, such as the "abc" of a five-byte string, must not
        // be returned.
        EXPECT_TRUE(LoadString(bytes, &bOK).isEmpty());
        EXPECT_FALSE(bOK);
    }
}

TEST(Entry, RecordLayout)
{
    CClipObj plain;
    plain.SetPath("/p");
    plain.m_strSource = "/v.mp4";
    plain.SetName("v_7");
    plain.m_nSourceType = 1;
    plain.m_nFrame = 0xFFFFFFF0;
    // The order of a record: path, source, name, then source type, frame, thumbnail width and
    // height as 32-bit numbers. The frame is unsigned, so 0xFFFFFFF0 is stored as F0FFFFFF.
    const QByteArray plainBytes = WideShort("/p") + WideShort("/v.mp4") + WideShort("v_7") +
                                  Hex("01000000") + Hex("F0FFFFFF") + Hex("00000000") +
                                  Hex("00000000");
    EXPECT_EQ(StoreClip(plain).toHex(), plainBytes.toHex());

    // Dimensions without a block would announce bytes that never follow.
    plain.m_nThumbWidth = 80;
    plain.m_nThumbHeight = 60;
    EXPECT_EQ(StoreClip(plain).toHex(), plainBytes.toHex());

    CClipObj grabbed;
    quint8* pThumb = MakeThumb(80, 60, 3);
    grabbed.SetThumb(pThumb, 80, 60);
    const QByteArray bytes = StoreClip(grabbed);
    // Three empty strings of 4 bytes (FFFEFF00), four 32-bit numbers and the block of 40 + 80 * 60
    // * 3 = 14440 bytes.
    ASSERT_EQ(bytes.size(), 3 * 4 + 4 * 4 + 14440);
    // Width and height follow the strings, source type and frame: 3 * 4 + 2 * 4 = 20. 0x50 is 80
    // and 0x3C is 60.
    EXPECT_EQ(bytes.mid(20, 8), Hex("500000003C000000"));
    EXPECT_EQ(bytes.right(14440), QByteArray(reinterpret_cast<const char*>(pThumb), 14440));
}

TEST(Entry, SetThumbKeepsDimensionsAndBlockTogether)
{
    CClipObj clip;
    EXPECT_EQ(clip.m_nOffset, 4);
    clip.SetThumb(MakeThumb(2, 2, 0), 2, 2);
    EXPECT_TRUE(clip.m_pThumb);
    // One dimension of 0 is enough to leave the entry without a thumbnail: the earlier block goes,
    // and the height becomes 0 although 2 was passed.
    clip.SetThumb(MakeThumb(2, 2, 0), 0, 2);
    EXPECT_EQ(clip.m_pThumb, nullptr);
    EXPECT_EQ(clip.m_nThumbWidth, 0);
    EXPECT_EQ(clip.m_nThumbHeight, 0);
}

// Three folder levels, entries with and without thumbnails, 254/255-unit names, text outside
// ASCII and the Basic Multilingual Plane.
class RoundTrip : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Colour and image type differ from the defaults checked in DefaultStateIsWrittenExactly,
        // so a field that is not loaded back would show.
        m_set.m_clrBack = 0x00123456;
        m_set.m_strImageDir = QString::fromUtf8("/data/Bilder \xC3\xA4/ImageDir");
        m_set.m_nImageType = 3;
        CNodeObj* pRoot = m_set.m_pRootNode;
        CClipObj* pClip = AddClip(pRoot, "/img/root_1.bmp", "root_1", 80, 60, 1);
        pClip->m_strSource = "/videos/a.mp4";
        // The largest 32-bit value; reading the frame as signed or narrower would change it.
        pClip->m_nFrame = 0xFFFFFFFF;
        CNodeObj* p1 = AddNode(pRoot, "Level 1");
        CNodeObj* p2 = AddNode(p1, "Level 2");
        CNodeObj* p3 = AddNode(p2, "Level 3");
        AddClip(p1, "/img/l1.png", "l1");
        AddClip(p2, "/img/l2.png", "l2", 1, 1, 2);
        pClip = AddClip(p3, QString::fromUtf8("/img/\xE6\x97\xA5\xE6\x9C\xAC_3.jpg"),
                        QString::fromUtf8("\xF0\x9F\x98\x80 \xD0\xA4\xD0\xBE\xD1\x82\xD0\xBE"), 80,
                        60, 3);
        pClip->m_nSourceType = 1;
        pClip->m_nFrame = 42;
        // An empty folder name is allowed and must come back as a folder of its own.
        AddNode(p3, "");
        AddNode(pRoot, QString(254, 'x'));
        CNodeObj* p255 = AddNode(pRoot, QString(255, 'y'));
        // Path and name (255 and 300 units) both need the 16-bit length form. The 3 x 2 thumbnail
        // has rows of 9 bytes, so padding them to multiples of 4 would turn its 58 bytes into 64.
        AddClip(p255, QString(255, QChar(0xE9)), QString(300, 'c'), 3, 2, 4);
        AddNode(pRoot, QString::fromUtf8("Caf\xC3\xA9 \xE2\x9C\x93"));
    }

    QTemporaryDir m_dir;
    CSetObj m_set;
};

TEST_F(RoundTrip, SaveLoadSaveGivesSameFieldsAndBytes)
{
    const QString strPath = m_dir.filePath("pvOptions.dat");
    ASSERT_TRUE(SaveSettings(strPath, &m_set));
    const QByteArray first = ReadAll(strPath);
    // 254 is the last length in one byte (FE); the 255-unit name below needs FF and then FF00. The
    // zeros behind the name are this folder's sub-folder count.
    EXPECT_TRUE(first.contains(Hex("FFFEFFFE") + Utf16Le(QString(254, 'x')) + Hex("00000000")));
    EXPECT_TRUE(first.contains(Hex("FFFEFFFFFF00") + Utf16Le(QString(255, 'y'))));

    CSetObj loaded;
    SettingsLoadReport report;
    ASSERT_TRUE(LoadSettings(strPath, &loaded, &report)) << report.strReason.toStdString();
    EXPECT_TRUE(report.bOpened);
    EXPECT_FALSE(report.bDamaged);
    EXPECT_EQ(loaded.m_clrBack, m_set.m_clrBack);
    EXPECT_EQ(loaded.m_strImageDir, m_set.m_strImageDir);
    EXPECT_EQ(loaded.m_nImageType, m_set.m_nImageType);
    // ExpectSameTree looks only at the parents of children, so the root's own is checked here.
    EXPECT_EQ(loaded.m_pRootNode->m_pParent, nullptr);
    ExpectSameTree(m_set.m_pRootNode, loaded.m_pRootNode);

    const QString strAgain = m_dir.filePath("again.dat");
    ASSERT_TRUE(SaveSettings(strAgain, &loaded));
    // Equal bytes also cover whatever the field comparisons above do not look at.
    EXPECT_EQ(ReadAll(strAgain), first);
}

TEST_F(RoundTrip, LoadReplacesTheWholeTree)
{
    const QString strPath = m_dir.filePath("pvOptions.dat");
    CSetObj small;
    AddNode(small.m_pRootNode, "only");
    ASSERT_TRUE(SaveSettings(strPath, &small));
    // m_set already holds the fixture's whole tree. Loading has to drop it, not add to it, or the
    // root would have more than the one folder "only".
    ASSERT_TRUE(LoadSettings(strPath, &m_set));
    ExpectSameTree(small.m_pRootNode, m_set.m_pRootNode);
}

TEST(SettingsFile, NarrowStringsLoadAndAreSavedWide)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("pvOptions.dat");
    // Back colour, image folder (0B is 11 bytes), image type 1, then the root's name (0F is 15
    // bytes). A folder stores its sub-folders before its entries, so the three zeros at the end
    // are the entry's thumbnail width and height and then the root's own entry count.
    const QByteArray narrow =
        Hex("FFFFFF00") + Hex("0B") + "/data/Image" + Hex("01000000") + Hex("0F") +
        "Image Directory" + Hex("01000000") +         // one sub-folder
        Hex("05") + "Caf\xC3\xA9" + Hex("00000000") + // its name, no sub-folders
        Hex("01000000") +                             // one entry
        Hex("08") + "/a/b.bmp" + Hex("00") + Hex("03") + "b_1" + Hex("01000000") + Hex("07000000") +
        Hex("00000000") + Hex("00000000") + Hex("00000000");
    ASSERT_TRUE(WriteAll(strPath, narrow));

    CSetObj set;
    ASSERT_TRUE(LoadSettings(strPath, &set));
    EXPECT_EQ(set.m_clrBack, 0x00FFFFFFu);
    EXPECT_EQ(set.m_strImageDir, "/data/Image");
    EXPECT_EQ(set.m_nImageType, 1);
    EXPECT_EQ(set.m_pRootNode->GetName(), "Image Directory");
    ASSERT_EQ(set.m_pRootNode->m_lstNodes.GetCount(), 1);
    const auto* pNode = set.m_pRootNode->m_lstNodes.GetAtIndex<CNodeObj>(0);
    EXPECT_EQ(pNode->GetName(), QString::fromUtf8("Caf\xC3\xA9"));
    ASSERT_EQ(pNode->m_lstClips.GetCount(), 1);
    const auto* pClip = pNode->m_lstClips.GetAtIndex<CClipObj>(0);
    EXPECT_EQ(pClip->GetPath(), "/a/b.bmp");
    EXPECT_EQ(pClip->m_strSource, "");
    EXPECT_EQ(pClip->GetName(), "b_1");
    EXPECT_EQ(pClip->m_nSourceType, 1);
    EXPECT_EQ(pClip->m_nFrame, 7u);
    EXPECT_EQ(pClip->m_pThumb, nullptr);

    const QString strWide = dir.filePath("wide.dat");
    ASSERT_TRUE(SaveSettings(strWide, &set));
    // The name was read in narrow form and is written in wide form; loading the new file again
    // shows that the conversion lost nothing in the tree.
    EXPECT_TRUE(ReadAll(strWide).contains(WideShort(QString::fromUtf8("Caf\xC3\xA9"))));
    CSetObj again;
    ASSERT_TRUE(LoadSettings(strWide, &again));
    ExpectSameTree(set.m_pRootNode, again.m_pRootNode);
}

TEST(SettingsFile, NonPositiveCountsAndSizesReadNothing)
{
    QTemporaryDir dir;
    const QString strPath = dir.filePath("pvOptions.dat");
    // Root with -3 sub-folders and one entry whose thumbnail is -80 x 60.
    const QByteArray bytes = Hex("00000000") + WideShort("d") + Hex("00000000") + WideShort("r") +
                             Hex("FDFFFFFF") + Hex("01000000") + WideShort("p") + WideShort("") +
                             WideShort("n") + Hex("00000000") + Hex("00000000") + Hex("B0FFFFFF") +
                             Hex("3C000000");
    ASSERT_TRUE(WriteAll(strPath, bytes));
    CSetObj set;
    // FDFFFFFF is -3 and B0FFFFFF is -80. Both count as "nothing follows" and not as damage, so
    // the load succeeds. After the -3 the next four bytes are taken as the entry count, 1.
    ASSERT_TRUE(LoadSettings(strPath, &set));
    EXPECT_EQ(set.m_pRootNode->m_lstNodes.GetCount(), 0);
    ASSERT_EQ(set.m_pRootNode->m_lstClips.GetCount(), 1);
    const auto* pClip = set.m_pRootNode->m_lstClips.GetAtIndex<CClipObj>(0);
    EXPECT_EQ(pClip->m_pThumb, nullptr);
    EXPECT_EQ(pClip->m_nThumbWidth, 0);
    // The file says 60, but without a block both dimensions are 0, the same rule SetThumb keeps.
    EXPECT_EQ(pClip->m_nThumbHeight, 0);
}

// root (r.png) > A (a.png) > B (b.png), root > C (c.png); every entry's file exists.
class TreeOnDisk : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_pRoot = new CNodeObj;
        m_pA = AddNode(m_pRoot, "A");
        m_pB = AddNode(m_pA, "B");
        m_pC = AddNode(m_pRoot, "C");
        for (auto [pNode, pszFile] : {std::pair{m_pRoot, "r.png"}, std::pair{m_pA, "a.png"},
                                      std::pair{m_pB, "b.png"}, std::pair{m_pC, "c.png"}})
        {
            // The content is no real image; the removal rules are tested on paths and existence
            // only.
            ASSERT_TRUE(WriteAll(File(pszFile), "image"));
            AddClip(pNode, File(pszFile), pszFile);
        }
    }
    // Only the root is deleted, since the other folders hang below it. GoogleTest calls this even
    // when SetUp stopped early; m_pRoot is then still null, and deleting null does nothing.
    void TearDown() override { delete m_pRoot; }

    QString File(const char* pszName) const { return m_dir.filePath(pszName); }
    bool Exists(const char* pszName) const { return QFileInfo::exists(File(pszName)); }

    QTemporaryDir m_dir;
    CNodeObj* m_pRoot = nullptr;
    CNodeObj* m_pA = nullptr;
    CNodeObj* m_pB = nullptr;
    CNodeObj* m_pC = nullptr;
};

TEST_F(TreeOnDisk, HasFileIsExactAndCaseSensitive)
{
    // b.png is listed two levels below the root, so the search has to go through nested folders.
    EXPECT_TRUE(m_pRoot->HasFile(File("b.png")));
    EXPECT_TRUE(m_pRoot->HasFile(File("c.png")));
    EXPECT_FALSE(m_pRoot->HasFile(File("B.png")));
    EXPECT_FALSE(m_pRoot->HasFile(File("b.PNG")));
    // A path that is merely the beginning of a listed one does not match.
    EXPECT_FALSE(m_pRoot->HasFile(File("b.pn")));
    EXPECT_FALSE(m_pA->HasFile(File("c.png"))) << "only the folder's own subtree is searched";
}

TEST_F(TreeOnDisk, RemoveClipsWithoutFilesDestroysOnlyOwnEntries)
{
    // With false only A's own list is emptied: B below it keeps its entry, and no file is deleted.
    m_pA->RemoveClips(false);
    EXPECT_EQ(m_pA->m_lstClips.GetCount(), 0);
    EXPECT_EQ(m_pB->m_lstClips.GetCount(), 1);
    EXPECT_EQ(m_pA->m_lstNodes.GetCount(), 1);
    for (const char* pszFile : {"r.png", "a.png", "b.png", "c.png"})
        EXPECT_TRUE(Exists(pszFile)) << pszFile;
}

TEST_F(TreeOnDisk, RemoveClipsWithFilesEmptiesTheSubtree)
{
    ASSERT_TRUE(WriteAll(File("unlisted.png"), "image"));
    // An entry whose file is already gone must not stop the removal. The reverse case is
    // unlisted.png, a file no entry names, which has to survive.
    AddClip(m_pC, File("missing.png"), "missing");
    m_pRoot->RemoveClips(true);
    for (const CNodeObj* pNode : {m_pRoot, m_pA, m_pB, m_pC})
        EXPECT_EQ(pNode->m_lstClips.GetCount(), 0) << pNode->GetName().toStdString();
    // Entries go at every level, but the folders themselves stay in place.
    EXPECT_EQ(m_pRoot->m_lstNodes.GetCount(), 2);
    EXPECT_EQ(m_pA->m_lstNodes.GetCount(), 1);
    for (const char* pszFile : {"r.png", "a.png", "b.png", "c.png"})
        EXPECT_FALSE(Exists(pszFile)) << pszFile;
    EXPECT_TRUE(Exists("unlisted.png"));
}

TEST_F(TreeOnDisk, RemoveChildIgnoresPointersThatAreNotDirectChildren)
{
    CNodeObj stranger;
    // A grandchild, the folder itself, a folder outside the tree, and null. The cast gives the
    // list a single element type, which the compiler needs to deduce it.
    for (CNodeObj* pNotChild : {m_pB, m_pRoot, &stranger, static_cast<CNodeObj*>(nullptr)})
    {
        m_pRoot->RemoveChild(pNotChild);
        EXPECT_EQ(m_pRoot->m_lstNodes.GetCount(), 2);
        EXPECT_EQ(m_pA->m_lstNodes.GetCount(), 1);
        EXPECT_EQ(m_pB->m_lstClips.GetCount(), 1);
    }
    for (const char* pszFile : {"r.png", "a.png", "b.png", "c.png"})
        EXPECT_TRUE(Exists(pszFile)) << pszFile;
}

TEST_F(TreeOnDisk, RemoveChildDeletesTheSubtreeAndItsFiles)
{
    m_pRoot->RemoveChild(m_pA);
    ASSERT_EQ(m_pRoot->m_lstNodes.GetCount(), 1);
    // From here on m_pA and m_pB point at destroyed folders, so the checks use only the root and
    // C.
    EXPECT_EQ(m_pRoot->m_lstNodes.GetAtIndex<CNodeObj>(0), m_pC);
    EXPECT_FALSE(Exists("a.png"));
    EXPECT_FALSE(Exists("b.png"));
    EXPECT_TRUE(Exists("r.png"));
    EXPECT_TRUE(Exists("c.png"));
    EXPECT_EQ(m_pRoot->m_lstClips.GetCount(), 1);
}

// Files an entry outside the deleted subtree still names stay (a sibling's, the root's); a
// file shared only inside the subtree goes.
TEST_F(TreeOnDisk, RemoveChildKeepsFilesUsedElsewhere)
{
    for (const char* pszFile : {"shared.png", "inside.png"})
        ASSERT_TRUE(WriteAll(File(pszFile), "image"));
    // The entry in C makes this file shared across the border of the deleted subtree.
    AddClip(m_pB, File("shared.png"), "shared in B");
    AddClip(m_pC, File("shared.png"), "shared in C");
    AddClip(m_pRoot, File("b.png"), "b in the root");
    AddClip(m_pA, File("inside.png"), "inside 1");
    AddClip(m_pB, File("inside.png"), "inside 2");
    // Four files are named in A's subtree. a.png and inside.png are named nowhere else and go, the
    // latter although two entries name it. shared.png is also used by C and b.png by the root, so
    // both stay.
    m_pRoot->RemoveChild(m_pA);
    EXPECT_TRUE(Exists("shared.png"));
    EXPECT_TRUE(Exists("b.png"));
    EXPECT_FALSE(Exists("inside.png"));
    EXPECT_FALSE(Exists("a.png"));
    EXPECT_EQ(m_pRoot->m_lstNodes.GetCount(), 1);
}
