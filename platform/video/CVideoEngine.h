#pragma once

#include "CFrameCache.h"
#include "CFrameIndex.h"
#include "SFrameRate.h"

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <unordered_set>
#include <utility>
#include <vector>

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// The one decode engine of a video file, shared by the player (CDSGraph) and frame extraction
// (CFileInfo) so that a grab is exactly the frame shown and re-uses frames already decoded.
// Frame n is the n-th frame in presentation order (CFrameIndex). Every public member may be
// called from any thread; one mutex serialises the demuxer and decoder.
class CVideoEngine
{
public:
    // How many decoded neighbours of a requested frame to keep for stepping back.
    enum class EKeep
    {
        Target,     // the frame itself (extraction, playback)
        Neighbours, // also the frames before it, as many as the cache holds (frame stepping)
    };

    // Bound of the decoded-frame cache: 256 MiB of pictures (about 85 frames of 1920 x 1080
    // 4:2:0), and never less than one frame.
    static constexpr size_t kCacheBytes = size_t(256) << 20;

    enum class EShare
    {
        Shared,  // an engine already open on the same unchanged file is taken
        Private, // a demuxer and decoder of its own, to decode elsewhere in the file meanwhile
    };

    // For an open that runs off the user-interface thread (CVideoOpener): the share of the file
    // indexed so far, 0..1, reported on the opening thread now and then, and a stop that ends
    // the index pass (the open then fails with "Cancelled").
    struct SOpenControl
    {
        std::function<void(double dShare)> fnProgress;
        std::stop_token stop;
    };

    // The engine of strPath. Null, with the reason in *pstrError, when the file cannot be read
    // as media.
    static std::shared_ptr<CVideoEngine> Open(const QString& strPath, QString* pstrError = nullptr,
                                              EShare eShare = EShare::Shared,
                                              const SOpenControl* pControl = nullptr);
    ~CVideoEngine();
    CVideoEngine(const CVideoEngine&) = delete;
    CVideoEngine& operator=(const CVideoEngine&) = delete;

    QString GetPath() const { return m_strPath; }
    // Video streams that can be decoded (cover pictures of audio files do not count).
    int GetVideoStreamCount() const { return m_nVideoStreams; }
    int GetFrameCount() const { return m_Index.GetFrameCount(); }
    SFrameRate GetFrameRate() const { return m_Rate; }
    double GetDurationSec() const { return m_Rate.FrameToSec(GetFrameCount()); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // Width of a pixel relative to its height (1.0 for square pixels).
    double GetPixelAspect() const { return m_dPixelAspect; }
    const CFrameIndex& GetIndex() const { return m_Index; }

    // A new reference to frame nFrame (free it with av_frame_free), checked to be that frame:
    // the decoder identifies each picture by the packet it came from, and it must be a B
    // picture exactly where the index read one. Null when that frame cannot be decoded (damaged,
    // not what the index says, or past what can still be read), with the reason, naming the frame,
    // in *pstrReason.
    AVFrame* GetFrame(int nFrame, EKeep eKeep, QString* pstrReason = nullptr);
    // Changes the cache bound (kCacheBytes by default); 0 keeps only the frame last asked for.
    void SetCacheLimitBytes(size_t nLimitBytes);
    // True once reading the file failed before the end of the index (file cut or gone).
    bool HasReadError() const;

    // The frame scaled to nWidth x nHeight in eFormat (RGB888 or RGB32).
    static QImage ToImage(const AVFrame* pFrame, int nWidth, int nHeight, QImage::Format eFormat);
    // A new[] block: 40-byte bitmap header, then nWidth x nHeight bottom-up BGR24 rows.
    static quint8* ToThumbnail(const AVFrame* pFrame, int nWidth, int nHeight);

private:
    CVideoEngine() = default;
    bool OpenFile(const QString& strPath, QString* pstrError, const SOpenControl* pControl);
    bool OpenDemuxer(QString* pstrError);
    // False when stopped.
    bool BuildIndex(const SOpenControl* pControl);
    // (Re)opens the decoder with nThreads frame threads; the decoder then needs a seek.
    bool OpenDecoder(int nThreads);
    // Makes sure the decoder exists and has threads for a run of nRunFrames frames.
    bool FitDecoderToRun(int nRunFrames);

    // Decoding forward; all called with m_mutex held.
    AVFrame* DecodeUntil(int nFrame, EKeep eKeep, QString* pstrReason);
    bool IsPictureOf(const AVFrame* pFrame, int nFrame) const;
    // Marks the pictures decoded from nFromPacket on as damaged, up to the key packet after
    // nLastPacket (the last one that may be damaged).
    void NoteDamage(int nFromPacket, int nLastPacket);
    bool IsDamaged(int nPacket, int nFrame) const;
    bool SeekToPacket(int nKeyPacket);
    bool PositionDemuxer(int nKeyPacket, int nAttempt);
    bool SyncToPacket(int nKeyPacket, int nFirstExpected);
    bool Matches(const AVPacket* pPacket, int nIndexPacket) const;
    // Reads the next packet of the video stream; other streams are dropped here (the player's
    // sound has a reader of its own). False at the end or on a read error.
    bool ReadVideoPacket(AVPacket* pPacket);
    void ResetDecoder();
    bool DiscardOtherStreams();

    QString m_strPath;
    AVFormatContext* m_pFormat = nullptr;
    AVCodecContext* m_pCodec = nullptr;
    AVPacket* m_pPacket = nullptr;
    AVFrame* m_pFrame = nullptr;
    int m_nStream = -1;
    int m_nVideoStreams = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    double m_dPixelAspect = 1.0;
    bool m_bByteSeek = false;
    SFrameRate m_Rate;
    CFrameIndex m_Index;

    mutable std::mutex m_mutex;
    CFrameCache m_Cache{kCacheBytes};
    // Decoder position: the next packet to send (-1: unknown, a seek is needed) and the last
    // frame the decoder put out since the last seek (-1: none).
    int m_nDecoderThreads = 0;
    int m_nNextPacket = -1;
    int m_nLastOutFrame = -1;
    // Where decoding last started: frames shown before m_nSyncFrame are not trustworthy.
    int m_nSyncPacket = -1;
    int m_nSyncFrame = 0;
    // Frames sent since then with non-reference pictures discarded, still ahead of the output.
    std::unordered_set<int> m_setSkipped;
    // Since then, damage the decoder reported: (first packet affected, the key packet after it).
    std::vector<std::pair<int, int>> m_vecDamage;
    // A packet read while finding the way back to a key packet, to be sent first.
    AVPacket* m_pPending = nullptr;
    bool m_bHavePending = false;
    bool m_bDrained = false;
    bool m_bReadError = false;
};
