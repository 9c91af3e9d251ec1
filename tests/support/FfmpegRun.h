#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// Runs the ffmpeg command line (no shell) with lstArgs after "-nostdin -loglevel error -y"; its
// messages go to this program's error output. The standard output, or nullopt when ffmpeg
// could not run, ran longer than two minutes or failed.
inline std::optional<QByteArray> FfmpegOutput(const QStringList& lstArgs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("ffmpeg"),
                  QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                              QStringLiteral("error"), QStringLiteral("-y")} +
                      lstArgs);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The same for a run that writes files; true when ffmpeg succeeded.
inline bool RunFfmpeg(const QStringList& lstArgs)
{
    return FfmpegOutput(lstArgs).has_value();
}
